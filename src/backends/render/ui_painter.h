#pragma once

#include <cstddef>

#include <glm/glm.hpp>

#include "kestro/backends/render/draw_resources.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::backends::render {

// Draws a laid-out canvas through `clipFromCanvas`: pictures in their colour, texts from the
// font atlas. World-space canvases are depth-tested against the scene and honour their
// elements' stencil tests. Drawing starts at `firstElement`, those before it being hidden.
void PaintCanvas(DrawResources& resources, const engine::UiCanvasLayout& canvas, const glm::mat4& clipFromCanvas,
                 std::size_t firstElement = 0);

// Whether the element is drawn with a picture that has no pixel short of full alpha: white, or
// a plain picture whose every pixel is opaque. Videos, camera targets and compressed pictures
// are not counted.
bool DrawsOpaque(DrawResources& resources, const engine::UiElement& element);

}  // namespace kestro::backends::render
