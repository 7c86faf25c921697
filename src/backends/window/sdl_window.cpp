/*
 * Opens a desktop window through SDL, copies rendered frames into it and turns its events into a
 * WindowInput. Open starts SDL's video subsystem and then creates the window; the destructor
 * undoes both in reverse order. Poll keeps the button states and the last mouse position in
 * members from one call to the next, while quit, back and turn start afresh in each call. Present
 * touches none of that state.
 */
#include "kestro/backends/window/sdl_window.h"

#include <SDL2/SDL.h>

namespace kestro::backends::window {

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height, std::string* error) {
    // Without this SDL backs the window surface with an OpenGL renderer of its own (GLX on X11),
    // whose context fights the frame renderer's EGL context for the thread: X_GLXMakeCurrent fails.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL counts subsystem starts, so a success here needs exactly one SDL_QuitSubSystem: in the
    // branch for a failed window below, or in the destructor once a SdlWindow owns the window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no display for a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          0);
    if (!window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SdlWindow>(new SdlWindow(window));
}

SdlWindow::~SdlWindow() {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::Present(const engine::Texture& frame) {
    // Fetched anew for each frame: SDL owns this surface and invalidates it when the window is
    // resized. It must not be freed here.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || frame.width() <= 0 || frame.height() <= 0) return;
    const Uint32 format = frame.channels() == 4 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
    // Wraps the frame's pixels without copying them, so the frame must outlive the blit; the
    // const_cast is only for SDL's signature, as the blit reads the source. Rows are taken as
    // tightly packed: 640 pixels of 4 channels make a pitch of 2560 bytes.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(frame.pixels().data()),
                                                             frame.width(), frame.height(), frame.channels() * 8,
                                                             frame.width() * frame.channels(), format);
    if (!source) return;
    SDL_BlitScaled(source, nullptr, surface, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
}

WindowInput SdlWindow::Poll(int frameWidth, int frameHeight) {
    WindowInput input;
    int windowWidth = 1, windowHeight = 1;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    // Maps the centre of a window pixel into the frame and flips y, since SDL counts from the top.
    // With an 800x600 window and a 1600x1200 frame, the bottom left pixel (0, 599) gives (0.5 * 2,
    // 0.5 * 2) = (1, 1).
    auto toFrame = [&](int x, int y) {
        return glm::vec2(
            (static_cast<float>(x) + 0.5f) * static_cast<float>(frameWidth) / static_cast<float>(windowWidth),
            (static_cast<float>(windowHeight - y) - 0.5f) * static_cast<float>(frameHeight) /
                static_cast<float>(windowHeight));
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: input.quit = true; break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quit = true;
                break;
            case SDL_KEYDOWN:
                // Key repeats are skipped, so holding Escape counts as one Back.
                if (event.key.keysym.sym == SDLK_ESCAPE && !event.key.repeat) input.back = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                // SDL reports only changes, so a button held across several polls brings no
                // further event; the members remember it.
                if (event.button.button == SDL_BUTTON_LEFT) pointerDown_ = down;
                if (event.button.button == SDL_BUTTON_RIGHT) turning_ = down;
                mouse_ = toFrame(event.button.x, event.button.y);
                break;
            }
            case SDL_MOUSEMOTION:
                mouse_ = toFrame(event.motion.x, event.motion.y);
                // Motions add up over the poll. SDL's y grows downwards, hence the minus: 4 pixels
                // right and 10 up, at 0.25 degrees each, add (1, 2.5).
                if (turning_)
                    input.turn += glm::vec2(static_cast<float>(event.motion.xrel),
                                            static_cast<float>(-event.motion.yrel)) *
                                  kTurnDegreesPerPixel;
                break;
            default: break;
        }
    }
    // Read after the event loop, because polling the events is what brings this array up to date.
    // Scancodes name physical keys, so W/A/S/D keep their places on other keyboard layouts.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    CameraKeys held;
    held.forward = keys[SDL_SCANCODE_W];
    held.backward = keys[SDL_SCANCODE_S];
    held.left = keys[SDL_SCANCODE_A];
    held.right = keys[SDL_SCANCODE_D];
    held.down = keys[SDL_SCANCODE_Q];
    held.up = keys[SDL_SCANCODE_E];
    held.turnLeft = keys[SDL_SCANCODE_LEFT];
    held.turnRight = keys[SDL_SCANCODE_RIGHT];
    held.lookUp = keys[SDL_SCANCODE_UP];
    held.lookDown = keys[SDL_SCANCODE_DOWN];
    AddCameraKeys(input, held);
    input.pointerDown = pointerDown_;
    input.pointer = mouse_;
    return input;
}

}  // namespace kestro::backends::window
