#pragma once

#include "kestro/platform/engine/material_look.h"

namespace kestro::backends::render {

// Sets blending, depth, colour writes, stencil and culling for a surface. Triangles are
// clockwise seen from the front; `mirrored` flips that for a negatively scaled object.
void ApplyLook(const engine::MaterialLook& look, bool mirrored);
// Blended, unculled drawing for UI, tested against the depth buffer only in the world.
void ApplyUiState(engine::StencilCompare stencil, bool depthTest);

}  // namespace kestro::backends::render
