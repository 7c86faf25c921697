#pragma once

#include <glm/glm.hpp>

namespace engine {

class Engine;
class Transform;

// What the desktop window's user did since the last poll, in the module's terms.
struct WindowInput {
    bool quit = false;         // the window was closed
    bool back = false;         // Escape: the platform's Back key
    bool pointerDown = false;  // the left mouse button is held: a touch
    glm::vec2 pointer{0.0f};   // in frame pixels, (0, 0) at the bottom left
    glm::vec3 move{0.0f};      // held keys: x right, y up, z forward, each -1..1
    glm::vec2 turn{0.0f};      // degrees to turn: x about the vertical axis (right positive), y up
};

// Moves the AR camera by the held keys (metres per second) and turns it by the drags, keeping
// it upright: heading about the world's vertical axis, pitch about its own right axis.
void DriveCamera(Transform& camera, const WindowInput& input, double dt, float speed = 1.0f);

// Hands the input to the engine before its next frame: the touch, Back as the Escape key, and
// the motion of the AR camera (the first camera that shows the camera picture and renders to
// the screen), if the loaded scene has one.
void ApplyWindowInput(Engine& engine, const WindowInput& input, double dt);

}  // namespace engine
