#pragma once

#include <glm/glm.hpp>

namespace kestro::engine {
class Engine;
class Transform;
}  // namespace kestro::engine

namespace kestro::backends::window {

// What the desktop window's user did since the last poll, in the module's terms.
struct WindowInput {
    bool quit = false;         // the window was closed
    bool back = false;         // Escape: the platform's Back key
    bool pointerDown = false;  // the left mouse button is held: a touch
    glm::vec2 pointer{0.0f};   // in frame pixels, (0, 0) at the bottom left
    glm::vec3 move{0.0f};      // held keys: x right, y up, z forward, each -1..1
    glm::vec2 turn{0.0f};      // degrees to turn: x about the vertical axis (right positive), y up
};

// The desktop's camera keys that are held: W/S forward and back, A/D left and right, Q/E down
// and up, the arrows turn.
struct CameraKeys {
    bool forward = false, backward = false, left = false, right = false, down = false, up = false;
    bool turnLeft = false, turnRight = false, lookUp = false, lookDown = false;
};

// How far a drag with the turning button turns the camera, per pixel dragged.
inline constexpr float kTurnDegreesPerPixel = 0.25f;

// Adds what the held keys ask for in one poll: the motion, and the turn of the arrows.
void AddCameraKeys(WindowInput& input, const CameraKeys& keys);

// Moves the AR camera by the held keys (metres per second) and turns it by the drags, keeping
// it upright: heading about the world's vertical axis, pitch about its own right axis.
void DriveCamera(engine::Transform& camera, const WindowInput& input, double dt, float speed = 1.0f);

// Hands the input to the engine before its next frame: the touch, Back as the Escape key, and
// the motion of the AR camera (the first camera that shows the camera picture and renders to
// the screen), if the loaded scene has one.
void ApplyWindowInput(engine::Engine& engine, const WindowInput& input, double dt);

}  // namespace kestro::backends::window
