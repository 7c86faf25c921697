/*
 * Makes an OpenGL context that draws without a window, trying desktop OpenGL first and OpenGL ES
 * second on EGL's surfaceless platform. CreateOffscreen checks the extensions, initialises the
 * display and returns the first context that can be made current, so a new context is already
 * current on the calling thread. The API that worked is kept in es_; MakeCurrent and shaderVersion
 * both go by it later.
 */
#include "kestro/backends/render/gl_context.h"

#include <epoxy/egl.h>

namespace kestro::backends::render {
namespace {

constexpr const char* kSurfaceless = "EGL_MESA_platform_surfaceless";

EGLContext CreateContext(EGLDisplay display, bool es) {
    // EGL creates a context for whichever API is bound at the time, so this has to come before
    // eglCreateContext.
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return EGL_NO_CONTEXT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, hence the test of count. The context is
    // only used without a surface, so it can do without a config where EGL allows that.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) return EGL_NO_CONTEXT;
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint desktop[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint embedded[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, es ? embedded : desktop);
}

}  // namespace

std::unique_ptr<GlContext> GlContext::CreateOffscreen(std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    // Without an EGL vendor, libepoxy aborts on the first EGL call; ask it first.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, kSurfaceless))
        return fail(std::string("no offscreen OpenGL: EGL lacks ") + kSurfaceless +
                    " (install libegl-mesa0 and libgl1-mesa-dri)");
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return fail("no offscreen OpenGL: the surfaceless EGL display is unavailable");
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return fail("no offscreen OpenGL: eglInitialize failed (is libgl1-mesa-dri installed?)");
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context"))
        return fail("no offscreen OpenGL: EGL cannot make a context current without a surface");
    // Desktop OpenGL goes first. A context that is created but cannot be made current is destroyed
    // before the next API is tried, so a failed attempt leaves none behind.
    for (const bool es : {false, true}) {
        EGLContext context = CreateContext(display, es);
        if (context == EGL_NO_CONTEXT) continue;
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return std::unique_ptr<GlContext>(new GlContext(display, context, es));
        eglDestroyContext(display, context);
    }
    return fail("no offscreen OpenGL: neither OpenGL 3.3 core nor OpenGL ES 3.0 is available");
}

// The display is shared by every context of the process, so it is not terminated here.
GlContext::~GlContext() {
    // EGL puts off destroying a context that is still current, so it is released first.
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

bool GlContext::MakeCurrent() {
    if (eglGetCurrentContext() == context_) return true;
    // The bound API is state of the calling thread, so a thread new to this context needs it set
    // again.
    if (!eglBindAPI(es_ ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return false;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

const char* GlContext::shaderVersion() const {
    // GLSL wants the version line before everything else, and ES fragment shaders have no default
    // precision for floats, so the ES text sets one.
    return es_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

}  // namespace kestro::backends::render
