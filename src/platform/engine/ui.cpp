#include "platform/engine/ui.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace kestro::engine {

float CanvasScaling::ScaleFor(glm::vec2 screenSize) const {
    if (referenceSize.x <= 0.0f || referenceSize.y <= 0.0f) return 1.0f;
    const float scale = std::min(screenSize.x / referenceSize.x, screenSize.y / referenceSize.y);
    return scale > 0.0f ? scale : 1.0f;
}

namespace {

RectTransform& RectOf(GameObject& object) {
    auto* rect = object.GetComponent<RectTransform>();
    return rect ? *rect : object.AddComponent<RectTransform>();
}

}  // namespace

RectTransform& PlaceAt(GameObject& object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    RectTransform& rect = RectOf(object);
    rect.anchorMin = rect.anchorMax = rect.pivot = anchor;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return rect;
}

RectTransform& StretchBetween(GameObject& object, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 insetMin,
                              glm::vec2 insetMax) {
    RectTransform& rect = RectOf(object);
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = glm::vec2(0.5f);
    rect.sizeDelta = -(insetMin + insetMax);
    rect.anchoredPosition = (insetMin - insetMax) * 0.5f;
    return rect;
}

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace kestro::engine
