#pragma once

#include <string>

#include "kestro/platform/engine/rendering.h"

namespace kestro::platform {

// The surface the host app's view gives the module to draw on, as the Java door hands it over:
// the JNIEnv* of the calling thread and the surface object (on Android an android.view.Surface
// as a jobject). Both are valid only during the call that passes them.
struct HostSurface {
    void* jniEnv = nullptr;
    void* surface = nullptr;
};

// Where the module's frames are drawn. The host's view owns the surface: it appears, changes
// size and goes away while the module keeps running; a frame drawn with no surface attached
// draws nothing on screen (camera targets still get their pictures where the backend can).
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    // Takes the host's surface at its size in pixels, letting go of an earlier one first. False,
    // with *error set, when nothing can be drawn on it.
    virtual bool Attach(const HostSurface& surface, int width, int height, std::string* error) = 0;
    virtual void Resize(int width, int height) = 0;
    // Lets the surface go; returns only after its last use, so the host may destroy it then.
    virtual void Detach() = 0;
    virtual bool attached() const = 0;
    // The module's frame renderer, the same object for the surface's whole life.
    virtual engine::FrameRenderer& renderer() = 0;
};

}  // namespace kestro::platform
