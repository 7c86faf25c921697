#pragma once

#include <glm/glm.hpp>

#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"

namespace kestro::Portal {

// Where a hotspot panel's face lies on the screen, and what keeps it usable there.

// The smallest touch target: 48 density-independent pixels, as many pixels as the screen
// canvases give 126 units of their 1080x1920 reference (a 1080 px wide phone is about 411 dp).
inline constexpr float kMinTouchReferenceUnits = 126.0f;

// Screen pixels per unit of the face's own plane, at a point of it.
float PixelsPerFaceUnit(const engine::Camera& camera, const engine::Transform& face, glm::vec2 at);

// Moves the panel across the view, at its distance from the camera, until the face's rectangle
// (centred on its origin, `size` face units) lies inside the screen, or is centred on it when
// larger than the screen.
void KeepInView(engine::Transform& panel, const engine::Transform& face, glm::vec2 size, const engine::Camera& camera,
                glm::vec2 screen);

}  // namespace kestro::Portal
