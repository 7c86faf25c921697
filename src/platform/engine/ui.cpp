/*
 * Computes the canvas scale, fills in layout boxes for scene builders and runs button presses. The
 * placement helpers add a LayoutBox when the object has none.
 */
#include "kestro/platform/engine/ui.h"

#include <algorithm>

#include "kestro/platform/engine/game_object.h"

namespace kestro::engine {

float CanvasScaling::ScaleFor(glm::vec2 screenSize) const {
    // An unusable reference or screen size falls back to 1, so callers can divide by the result.
    if (referenceSize.x <= 0.0f || referenceSize.y <= 0.0f) return 1.0f;
    const float scale = std::min(screenSize.x / referenceSize.x, screenSize.y / referenceSize.y);
    return scale > 0.0f ? scale : 1.0f;
}

namespace {

LayoutBox& RectOf(GameObject& object) {
    auto* rect = object.FindComponent<LayoutBox>();
    return rect ? *rect : object.AttachComponent<LayoutBox>();
}

}  // namespace

LayoutBox& PlaceAt(GameObject& object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    LayoutBox& rect = RectOf(object);
    rect.anchorLow = rect.anchorHigh = rect.pivot = anchor;
    rect.anchorOffset = position;
    rect.sizeBeyondAnchors = size;
    return rect;
}

LayoutBox& StretchBetween(GameObject& object, glm::vec2 anchorLow, glm::vec2 anchorHigh, glm::vec2 insetMin,
                          glm::vec2 insetMax) {
    LayoutBox& rect = RectOf(object);
    rect.anchorLow = anchorLow;
    rect.anchorHigh = anchorHigh;
    rect.pivot = glm::vec2(0.5f);
    // Insets 10 (min) and 30 (max) give a size of -40 and an offset of -10: in a 100-wide parent
    // the element spans 10 to 70.
    rect.sizeBeyondAnchors = -(insetMin + insetMax);
    rect.anchorOffset = (insetMin - insetMax) * 0.5f;
    return rect;
}

bool Button::Press() {
    if (!interactable || !isLive()) return false;
    onPress.Invoke();
    return true;
}

}  // namespace kestro::engine
