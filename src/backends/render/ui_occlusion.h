#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/platform/engine/ui_layout.h"

namespace kestro::backends::render {

// A screen overlay element that hides everything drawn before it: the camera's view and the
// overlay elements earlier in drawing order.
struct UiCover {
    std::size_t canvas = 0;   // among the canvases laid out
    std::size_t element = 0;  // within that canvas
};

// The last element, in drawing order, of the screen-space canvases that is drawn opaque over the
// whole screen: a picture at full alpha, no stencil test, its rectangle holding every pixel
// centre of the screen. `drawsOpaque` tells whether its picture has no pixel short of full alpha.
// Blended at full alpha it replaces each pixel's colour and alpha exactly, so what lies under it
// need not be drawn.
std::optional<UiCover> LastCover(const std::vector<engine::UiCanvasLayout>& canvases, glm::vec2 screenSize,
                                 const std::function<bool(const engine::UiElement&)>& drawsOpaque);

}  // namespace kestro::backends::render
