/*
 * Puts the module's frames on an Android window through EGL. Attach builds the context on first
 * use, then ties a window surface to it; Presenter draws and swaps each frame, and Detach gives up
 * only the window. The display, configuration and context are kept for the next Attach and
 * released by the destructor.
 */
#include "kestro/backends/android/native_window_surface.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <android/native_window_jni.h>

#include <cstdio>
#include <string>

namespace kestro::backends::android {
namespace {

std::string EglError(const char* step) {
    char text[128];
    // eglGetError reports on the latest EGL call in this thread and resets the code, so call this
    // right after the failing step. A code of 0x300B reads "failed (EGL error 0x300b)".
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", step, static_cast<unsigned>(eglGetError()));
    return text;
}

}  // namespace

NativeWindowSurface::NativeWindowSurface(std::unique_ptr<engine::FrameRenderer> drawing)
    : drawing_(std::move(drawing)) {}

NativeWindowSurface::~NativeWindowSurface() {
    // The window surface goes first, while the display and context it was used with still exist.
    Detach();
    if (context_) eglDestroyContext(display_, context_);
    if (display_) eglTerminate(display_);
}

bool NativeWindowSurface::EnsureContext(std::string* error) {
    if (context_) return true;
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        if (error) *error = EglError("eglInitialize");
        return false;
    }
    // Stored before the later steps, so the destructor still terminates the display if one of them
    // fails.
    display_ = display;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_WINDOW_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL reports success even when nothing matches, so the count is checked too. The sizes asked
    // for are minimums.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        if (error) *error = "no EGL configuration with OpenGL ES 3.0, RGBA8 and depth/stencil for a window";
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        if (error) *error = EglError("eglCreateContext (OpenGL ES 3.0)");
        return false;
    }
    config_ = config;
    // Set last: a non-null context_ tells later calls that the display and configuration are ready
    // as well.
    context_ = context;
    return true;
}

bool NativeWindowSurface::Attach(const platform::HostSurface& surface, int width, int height, std::string* error) {
    // Dropping the old window first means a failed Attach leaves nothing attached, and Render then
    // does nothing.
    Detach();
    if (!surface.jniEnv || !surface.surface) {
        if (error) *error = "no surface to draw on";
        return false;
    }
    if (!EnsureContext(error)) return false;
    // This takes a reference on the window, which each failure path below and Detach must release.
    ANativeWindow* window = ANativeWindow_fromSurface(static_cast<JNIEnv*>(surface.jniEnv),
                                                      static_cast<jobject>(surface.surface));
    if (!window) {
        if (error) *error = "the surface has no native window (already released?)";
        return false;
    }
    EGLSurface eglSurface = eglCreateWindowSurface(display_, config_, reinterpret_cast<EGLNativeWindowType>(window),
                                                   nullptr);
    if (eglSurface == EGL_NO_SURFACE) {
        if (error) *error = EglError("eglCreateWindowSurface");
        ANativeWindow_release(window);
        return false;
    }
    if (!eglMakeCurrent(display_, eglSurface, eglSurface, context_)) {
        // The error text is built before the cleanup, whose own EGL call would overwrite the code.
        if (error) *error = EglError("eglMakeCurrent");
        eglDestroySurface(display_, eglSurface);
        ANativeWindow_release(window);
        return false;
    }
    window_ = window;
    eglSurface_ = eglSurface;
    Resize(width, height);
    return true;
}

void NativeWindowSurface::Resize(int width, int height) {
    // Only remembered here; the next Render applies the size as its viewport, so no current
    // context is needed.
    width_ = width;
    height_ = height;
}

void NativeWindowSurface::Detach() {
    if (!eglSurface_) return;
    // EGL puts off destroying a surface that is still current, so it is unbound first; the window
    // is released only after its surface is destroyed.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display_, eglSurface_);
    ANativeWindow_release(window_);
    eglSurface_ = nullptr;
    window_ = nullptr;
}

void NativeWindowSurface::Presenter::Render(engine::Engine& engine) {
    NativeWindowSurface& s = owner_;
    if (!s.attached() || !eglMakeCurrent(s.display_, s.eglSurface_, s.eglSurface_, s.context_)) return;
    // Framebuffer 0 is the window's own, so the drawing lands there even if an earlier pass left
    // another one bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, s.width_, s.height_);
    s.drawing_->Render(engine);
    eglSwapBuffers(s.display_, s.eglSurface_);
}

}  // namespace kestro::backends::android
