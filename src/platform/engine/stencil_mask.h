#pragma once

#include <glm/glm.hpp>

#include "kestro/platform/engine/material_look.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"

namespace kestro::engine {

// What the stencil buffer of a camera's frame holds at a screen point, worked out the way the
// frame renderer marks it, so that a touch can follow a mask: a masked surface takes a touch
// only where it is drawn.

// True when a live surface whose material marks the stencil covers the point as `camera` draws
// it: a face its material's culling keeps, between the camera's near and far planes.
bool StencilMarkedAt(const Scene& scene, const Camera& camera, glm::vec2 screenPoint);

// Whether a surface tested with `compare` against kPortalStencilValue is drawn where the stencil
// is marked (or is not).
bool StencilPasses(StencilCompare compare, bool marked);

// Both: a surface tested with `compare` is drawn at that point of the camera's frame.
bool DrawnThroughStencilAt(const Scene& scene, const Camera& camera, glm::vec2 screenPoint, StencilCompare compare);

}  // namespace kestro::engine
