/*
 * Measures a panel's face in screen pixels and moves the panel until the face fits the screen.
 * KeepInView projects the four corners, gets a pixel shift for each axis from Overflow and carries
 * it back into the world. Face points are in local units on the plane z = 0, with the centre at
 * the origin.
 */
#include "kestro/portal/panel_on_screen.h"

#include <algorithm>

namespace kestro::Portal {
namespace {

constexpr int kKeepInViewSteps = 3;  // perspective makes one shift land close, not exact

glm::vec2 OnScreen(const engine::Camera& camera, const engine::Transform& face, glm::vec2 local) {
    return glm::vec2(camera.ScreenPointOf(face.ToWorldPoint(glm::vec3(local, 0.0f))));
}

// The shift along one axis that brings [low, high] inside [0, extent].
float Overflow(float low, float high, float extent) {
    // A span too wide to fit is centred: from -50 to 1150 on an extent of 1000 the shift is 500 -
    // 550 = -50.
    if (high - low >= extent) return extent * 0.5f - (low + high) * 0.5f;
    if (low < 0.0f) return -low;
    if (high > extent) return extent - high;
    return 0.0f;
}

}  // namespace

float PixelsPerFaceUnit(const engine::Camera& camera, const engine::Transform& face, glm::vec2 at) {
    // Measured towards the left, so that at the face's right edge the measured unit still lies on
    // the face.
    return glm::distance(OnScreen(camera, face, at - glm::vec2(1.0f, 0.0f)), OnScreen(camera, face, at));
}

void KeepInView(engine::Transform& panel, const engine::Transform& face, glm::vec2 size, const engine::Camera& camera,
                glm::vec2 screen) {
    const glm::vec2 half = size * 0.5f;
    for (int step = 0; step < kKeepInViewSteps; ++step) {
        glm::vec2 low(1e9f), high(-1e9f);
        for (const glm::vec2 corner : {glm::vec2(-half.x, -half.y), glm::vec2(half.x, -half.y),
                                       glm::vec2(half.x, half.y), glm::vec2(-half.x, half.y)}) {
            const glm::vec2 p = OnScreen(camera, face, corner);
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        const glm::vec2 shift(Overflow(low.x, high.x, screen.x), Overflow(low.y, high.y, screen.y));
        // A shift under half a pixel counts as in place and ends the steps early.
        if (glm::length(shift) < 0.5f) return;
        // The same distance along the view, through the shifted screen point.
        const glm::vec3 eye = camera.transform().position();
        const glm::vec3 forward = camera.transform().forward();
        const float depth = glm::dot(panel.position() - eye, forward);
        const engine::Ray ray = camera.RayThroughScreen(glm::vec2(camera.ScreenPointOf(panel.position())) + shift);
        const float along = glm::dot(ray.direction, forward);
        // A ray that does not run forward cannot reach the panel's depth, so the panel stays where
        // the last step left it.
        if (along <= 0.0f) return;
        // A slanted ray gains less depth than length: for depth 2 and along 0.8 the panel goes 2.5
        // directions out.
        panel.SetPosition(ray.origin + ray.direction * (depth / along));
    }
}

}  // namespace kestro::Portal
