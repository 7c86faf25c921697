#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/graphics/texture.h"

namespace engine {

class Material;
class Camera;

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Camera* worldCamera = nullptr;
    int sortingOrder = 0;
};

// Screen-space layout of a UI element, in pixels relative to its parent's rectangle
// (anchors 0..1 of the parent, pivot 0..1 of itself; y up).
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
};

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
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
    bool preserveAspect = false;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // When set, the element shows what a camera or video renders into it.
    std::shared_ptr<RenderTexture> renderTexture;
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 32;
};

class Button : public Component {
public:
    Event<> onClick;
    bool interactable = true;
    // Runs the click list when interactable; returns whether it ran.
    bool Press();
};

enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

class AspectRatioFitter : public Component {
public:
    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1.0f;
};

}  // namespace engine
