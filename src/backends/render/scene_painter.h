#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/backends/render/draw_resources.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::engine {

// Draws what one camera sees into the bound target of the given size: the camera picture (when
// given) behind an AR camera, the scene's meshes by render queue (blended ones far to near), then the
// world-space canvases.
void PaintCameraView(DrawResources& resources, const Scene& scene, const Camera& camera, glm::ivec2 targetSize,
                     const std::shared_ptr<Texture>& cameraPicture, const std::vector<UiCanvasLayout>& worldCanvases);

// A picture scaled to cover the whole target, cropped evenly on both sides.
void PaintCoverPicture(DrawResources& resources, const std::shared_ptr<Texture>& picture, glm::ivec2 targetSize);

}  // namespace kestro::engine
