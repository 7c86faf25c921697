#pragma once

#include <memory>
#include <string>

namespace kestro::backends::render {

// An OpenGL context with no window: EGL on Mesa's surfaceless platform, OpenGL 3.3 core where
// the driver offers it, otherwise OpenGL ES 3.0. Drawing always goes to framebuffer objects.
class GlContext {
public:
    // Null, with the reason in *error, when this machine has no usable EGL.
    static std::unique_ptr<GlContext> CreateOffscreen(std::string* error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread (cheap when it already is).
    bool MakeCurrent();
    bool isEs() const { return es_; }
    // The GLSL version line that matches the context.
    const char* shaderVersion() const;

private:
    GlContext(void* display, void* context, bool es) : display_(display), context_(context), es_(es) {}
    void* display_;
    void* context_;
    bool es_;
};

}  // namespace kestro::backends::render
