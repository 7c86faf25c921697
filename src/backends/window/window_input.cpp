/*
 * Turns held keys into camera motion and applies a WindowInput to the engine. AddCameraKeys
 * overwrites the move but adds to the turn, so drags gathered earlier in the same poll survive.
 * ApplyWindowInput then passes on the pointer and Back, and lets DriveCamera move the chosen
 * camera.
 */
#include "kestro/backends/window/window_input.h"

#include <algorithm>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"

namespace kestro::backends::window {

namespace {
constexpr float kMaxPitch = 85.0f;
// Counted per poll and not scaled by time: at 60 polls a second a held arrow turns 90 degrees a
// second.
constexpr float kDegreesPerKeyPoll = 1.5f;

// Opposite keys held together cancel out to 0.
float Axis(bool positive, bool negative) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }
}  // namespace

void AddCameraKeys(WindowInput& input, const CameraKeys& keys) {
    input.move = {Axis(keys.right, keys.left), Axis(keys.up, keys.down), Axis(keys.forward, keys.backward)};
    input.turn += glm::vec2(Axis(keys.turnRight, keys.turnLeft), Axis(keys.lookUp, keys.lookDown)) * kDegreesPerKeyPoll;
}

void DriveCamera(engine::Transform& camera, const WindowInput& input, double dt, float speed) {
    glm::vec3 euler = camera.eulerAngles();
    // Brings the angle into a range around zero before the clamp: 350 becomes -10, where it would
    // otherwise be clamped to 85.
    if (euler.x > 180.0f) euler.x -= 360.0f;
    euler.y += input.turn.x;
    // Positive pitch about +x looks down in this convention; dragging up looks up.
    euler.x = std::clamp(euler.x - input.turn.y, -kMaxPitch, kMaxPitch);
    euler.z = 0.0f;
    camera.SetEulerAngles(euler);
    // The new angles are set first, so right and forward already follow this frame's turn. Up and
    // down go along the world's vertical whatever the pitch.
    const glm::vec3 step = input.move * speed * static_cast<float>(dt);
    camera.SetPosition(camera.position() + camera.right() * step.x + glm::vec3(0.0f, step.y, 0.0f) +
                       camera.forward() * step.z);
}

void ApplyWindowInput(engine::Engine& engine, const WindowInput& input, double dt) {
    engine.input().SetPointer(input.pointerDown, input.pointer);
    if (input.back) engine.input().PressKey(engine::KeyName::Escape);
    const engine::Scene* scene = engine.activeScene();
    if (!scene) return;
    for (engine::Camera* camera : scene->FindAllOfType<engine::Camera>())
        if (camera->showsCameraPicture && !camera->drawTarget) {
            DriveCamera(camera->transform(), input, dt);
            return;
        }
}

}  // namespace kestro::backends::window
