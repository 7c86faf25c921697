#pragma once

#include <glm/glm.hpp>

#include "kestro/backends/render/draw_resources.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::engine {

// Draws a laid-out canvas through `clipFromCanvas`: pictures in their colour, texts from the
// font atlas. World-space canvases are depth-tested against the scene and honour their
// elements' stencil tests.
void PaintCanvas(DrawResources& resources, const UiCanvasLayout& canvas, const glm::mat4& clipFromCanvas);

}  // namespace kestro::engine
