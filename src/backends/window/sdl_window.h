#pragma once

#include <memory>
#include <string>

#include "kestro/backends/window/window_input.h"
#include "kestro/platform/engine/texture.h"

struct SDL_Window;

namespace kestro::backends::window {

// A desktop window that shows the rendered frames (scaled to the window) and reports the
// mouse and keys as module input: the left button is a touch held while it is down, W/S/A/D
// and Q/E move the camera, arrow keys and right-button drags turn it, Escape is Back. It draws
// with SDL's software surface, so it never shares the renderer's OpenGL context.
class SdlWindow {
public:
    // Null, with the reason, when there is no display (set DISPLAY, or run under Xvfb).
    static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void Present(const engine::Texture& frame);
    // Takes the pending events; the pointer is mapped into a frame of the given size.
    WindowInput Poll(int frameWidth, int frameHeight);

private:
    explicit SdlWindow(SDL_Window* window) : window_(window) {}
    SDL_Window* window_;
    bool pointerDown_ = false;
    bool turning_ = false;
    glm::vec2 mouse_{0.0f};
};

}  // namespace kestro::backends::window
