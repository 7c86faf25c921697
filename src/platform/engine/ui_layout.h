#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/material_look.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::engine {

// One image, raw image or text ready to draw: a rectangle in its own layout space and the
// affine map (translations and scales of the elements above it) into its canvas.
struct UiElement {
    enum class Kind { Picture, Text };
    Kind kind = Kind::Picture;
    const GameObject* object = nullptr;
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::mat3 toCanvas{1.0f};
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{1.0f};
    glm::vec4 color{1.0f};  // alpha already multiplied by every canvas group above
    std::shared_ptr<Texture> texture;
    std::shared_ptr<RenderTexture> renderTexture;  // takes the place of texture when set
    std::string text;
    int fontSize = 0;
    glm::vec4 outlineColor{0.0f};
    StencilCompare stencil = StencilCompare::Disabled;
    // A raw image shows nothing until it has a picture (a texture, a render texture or a video).
    bool needsPicture = false;
    // Takes touches: a raycast target under canvas groups that all block rays.
    bool takesPointer = false;
    // Every canvas group above lets its controls act.
    bool interactable = true;
};

struct UiCanvasLayout {
    bool worldSpace = false;
    glm::mat4 canvasToWorld{1.0f};        // world-space canvases: canvas units to world
    const Camera* worldCamera = nullptr;  // world-space canvases: the camera touches come through
    std::vector<UiElement> elements;      // in hierarchy order, first drawn first
};

// Every root canvas of the scene with its elements (transparent ones too, for touches), in
// order of drawOrder (then scene order). Screen overlays span (0,0)-(screenSize) in
// pixels, y up (a canvas with CanvasScaling: the screen divided by its scale, mapped to the
// pixels); a world-space canvas spans its own rect transform (100 x 100 around its origin
// without one). An object without a rect transform fills its parent's rectangle. Canvas
// groups above a root canvas count as well as those inside it.
std::vector<UiCanvasLayout> LayoutCanvases(const Scene& scene, glm::vec2 screenSize);

// The element's corners in its canvas space, counter-clockwise from its bottom-left.
std::array<glm::vec2, 4> CanvasCorners(const UiElement& element);

}  // namespace kestro::engine
