#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/backends/render/draw_resources.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::backends::render {

// Draws what one camera sees into the bound target of the given size: the camera picture (when
// given) behind an AR camera, the scene's meshes by render queue (blended ones far to near), then the
// world-space canvases.
void PaintCameraView(DrawResources& resources, const engine::Scene& scene, const engine::Camera& camera,
                     glm::ivec2 targetSize, const std::shared_ptr<engine::Texture>& cameraPicture,
                     const std::vector<engine::UiCanvasLayout>& worldCanvases);

// A picture scaled to cover the whole target, cropped evenly on both sides.
void PaintCoverPicture(DrawResources& resources, const std::shared_ptr<engine::Texture>& picture,
                       glm::ivec2 targetSize);

}  // namespace kestro::backends::render
