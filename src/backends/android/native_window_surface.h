#pragma once

#include <memory>

#include "kestro/platform/graphics/drawing_surface.h"

struct ANativeWindow;

namespace kestro::backends::android {

// The host's Surface drawn on through its ANativeWindow with EGL and OpenGL ES 3.0. The EGL
// context outlives the window: when the surface goes away (the app paused) and another comes
// (resumed), the drawing's textures and buffers stay. Every call comes on the render thread, the
// one the frames are drawn on, so Detach returns after the last use of the window.
class NativeWindowSurface : public platform::DrawingSurface {
public:
    // `drawing` draws the module's frame with OpenGL ES 3.0 into the current framebuffer.
    explicit NativeWindowSurface(std::unique_ptr<engine::FrameRenderer> drawing);
    ~NativeWindowSurface() override;
    NativeWindowSurface(const NativeWindowSurface&) = delete;
    NativeWindowSurface& operator=(const NativeWindowSurface&) = delete;

    bool Attach(const platform::HostSurface& surface, int width, int height, std::string* error) override;
    void Resize(int width, int height) override;
    void Detach() override;
    bool attached() const override { return eglSurface_ != nullptr; }
    engine::FrameRenderer& renderer() override { return presenter_; }

private:
    // Draws into the window and shows the frame; nothing while no window is attached.
    class Presenter : public engine::FrameRenderer {
    public:
        explicit Presenter(NativeWindowSurface& owner) : owner_(owner) {}
        void Render(engine::Engine& engine) override;

    private:
        NativeWindowSurface& owner_;
    };

    bool EnsureContext(std::string* error);

    std::unique_ptr<engine::FrameRenderer> drawing_;
    Presenter presenter_{*this};
    ANativeWindow* window_ = nullptr;
    void* display_ = nullptr;
    void* config_ = nullptr;
    void* context_ = nullptr;
    void* eglSurface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kestro::backends::android
