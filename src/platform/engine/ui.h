#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::engine {

class Material;
class Camera;
class GameObject;

enum class CanvasRenderMode { OverTheScreen, WorldSpace };

class Canvas : public Component {
public:
    CanvasRenderMode drawMode = CanvasRenderMode::OverTheScreen;
    Camera* worldCamera = nullptr;
    int drawOrder = 0;
};

// On a screen-space canvas: the canvas is laid out in units of a reference screen, scaled by
// width or height (whichever keeps the whole reference on the screen) to the real one. The
// canvas then spans the screen divided by that scale, so edge-anchored elements stay at the
// edges of a screen taller or wider than the reference.
class CanvasScaling : public Component {
public:
    glm::vec2 referenceSize{1080.0f, 1920.0f};

    // Screen pixels per canvas unit.
    float ScaleFor(glm::vec2 screenSize) const;
};

// Screen-space layout of a UI element, in pixels relative to its parent's rectangle
// (anchors 0..1 of the parent, pivot 0..1 of itself; y up).
class LayoutBox : public Component {
public:
    glm::vec2 anchorLow{0.5f};
    glm::vec2 anchorHigh{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchorOffset{0.0f};
    glm::vec2 sizeBeyondAnchors{100.0f};
};

// Layout shorthands for scene builders (units of the parent's rectangle; y up).
// A fixed size at a point of the parent: `anchor` is both the parent's point and the
// element's own pivot, `position` the offset from it.
LayoutBox& PlaceAt(GameObject& object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
// Stretched between two anchors of the parent, kept `insetMin` in from the lower-left one and
// `insetMax` in from the upper-right one.
LayoutBox& StretchBetween(GameObject& object, glm::vec2 anchorLow, glm::vec2 anchorHigh,
                          glm::vec2 insetMin = glm::vec2(0.0f), glm::vec2 insetMax = glm::vec2(0.0f));

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool catchesPointer = true;
};

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool takesPointer = true;
    std::shared_ptr<Material> material;

    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

enum class ImageType { Simple, Filled };

class Image : public Graphic {
public:
    std::shared_ptr<Texture> sprite;
    ImageType type = ImageType::Simple;
    float fillAmount = 1.0f;
    bool keepAspect = false;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // When set, the element shows what a camera or video renders into it.
    std::shared_ptr<RenderTexture> renderTexture;
    // The texture keeps its shape, as large as fits in the element's rectangle and centred.
    bool keepAspect = false;
    // The texture keeps its shape and fills the rectangle, cropped evenly (full-screen artwork).
    bool cropToFill = false;
};

// Texts take no touches unless asked: a label lets them through to its button or to what is
// beneath.
class Text : public Graphic {
public:
    Text() { takesPointer = false; }
    std::string text;
    int fontSize = 32;
    // Drawn around the glyphs (alpha 0: none), so a text stays readable over any picture.
    glm::vec4 outlineColor{0.0f};
};

class Button : public Component {
public:
    Event<> onPress;
    bool interactable = true;
    // Runs the click list when interactable; returns whether it ran.
    bool Press();
};

enum class AspectRule { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

class AspectKeeper : public Component {
public:
    AspectRule aspectMode = AspectRule::None;
    float aspectRatio = 1.0f;
};

}  // namespace kestro::engine
