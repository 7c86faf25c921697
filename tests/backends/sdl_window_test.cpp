/*
 * Feeds made-up SDL events into a real window object and checks what its Poll makes of them.
 * Events are pushed onto SDL's queue first, and the next Poll turns them into pointer, turn, back
 * and quit values for a frame of the given size. The button state lasts from one Poll to the next.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kestro/backends/window/sdl_window.h"
#include "kestro/backends/window/window_input.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::window::SdlWindow;
using backends::window::WindowInput;

// A 20 x 40 window showing a 10 x 20 frame, on SDL's display-less driver.
class SdlWindowTest : public ::testing::Test {
protected:
    // The driver must be chosen before the window is opened, because SDL reads the variable when
    // its video part starts.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        window = SdlWindow::Open("test", 20, 40, &error);
        if (!window) GTEST_SKIP() << "no SDL video driver: " << error;
    }

    // SDL copies the event into its queue, so passing a local copy is enough.
    static void Push(SDL_Event event) { SDL_PushEvent(&event); }
    static SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    }
    static SDL_Event Key(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        return e;
    }

    std::unique_ptr<SdlWindow> window;
};

// Window pixels are twice as fine as frame pixels, the pixel's centre is used and y is flipped.
// The press at (5, 10) gives x = 5.5 / 2 = 2.75 and y = 20 - 10.5 / 2 = 14.75.
TEST_F(SdlWindowTest, MouseIsATouchInFramePixelsFromTheBottomLeft) {
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 10));
    WindowInput input = window->Poll(10, 20);
    EXPECT_TRUE(input.pointerDown);
    EXPECT_FLOAT_EQ(input.pointer.x, 2.75f);
    EXPECT_FLOAT_EQ(input.pointer.y, 14.75f);

    EXPECT_TRUE(window->Poll(10, 20).pointerDown) << "held while the button is down";
    // Moving to the last window pixel, (19, 39), gives 19.5 / 2 = 9.75 and 20 - 39.5 / 2 = 0.25,
    // still inside the frame.
    Push(Motion(19, 39, 14, 29));
    input = window->Poll(10, 20);
    EXPECT_TRUE(input.pointerDown);
    EXPECT_FLOAT_EQ(input.pointer.x, 9.75f);
    EXPECT_FLOAT_EQ(input.pointer.y, 0.25f);
    EXPECT_EQ(input.turn, glm::vec2(0.0f)) << "a left drag is a touch, not a turn";

    Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 19, 39));
    EXPECT_FALSE(window->Poll(10, 20).pointerDown);
}

TEST_F(SdlWindowTest, RightDragTurnsEscapeIsBackClosingQuits) {
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
    // SDL's y grows downwards, so -4 is an upward movement and must come out as a positive turn.
    Push(Motion(14, 6, 4, -4));
    WindowInput input = window->Poll(10, 20);
    EXPECT_FALSE(input.pointerDown);
    EXPECT_GT(input.turn.x, 0.0f) << "dragging right turns right";
    EXPECT_GT(input.turn.y, 0.0f) << "dragging up looks up";
    EXPECT_FALSE(input.back);

    Push(Key(SDLK_ESCAPE));
    EXPECT_TRUE(window->Poll(10, 20).back);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_TRUE(window->Poll(10, 20).quit);
}

}  // namespace

}  // namespace kestro::test
