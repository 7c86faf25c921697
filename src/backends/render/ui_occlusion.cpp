#include "kestro/backends/render/ui_occlusion.h"

namespace kestro::backends::render {

using engine::UiElement;

namespace {

// Pixel centres lie half a pixel inside the screen's edges; a rectangle that reaches within a
// quarter pixel of the edges holds them all, whichever way rasterisation breaks ties.
constexpr float kEdgeSlack = 0.25f;

bool CoversScreen(const UiElement& element, glm::vec2 screenSize) {
    glm::vec2 low(1e30f), high(-1e30f);
    for (const glm::vec2 corner : engine::CanvasCorners(element)) {
        low = glm::min(low, corner);
        high = glm::max(high, corner);
    }
    return low.x <= kEdgeSlack && low.y <= kEdgeSlack && high.x >= screenSize.x - kEdgeSlack &&
           high.y >= screenSize.y - kEdgeSlack;
}

}  // namespace

std::optional<UiCover> LastCover(const std::vector<engine::UiCanvasLayout>& canvases, glm::vec2 screenSize,
                                 const std::function<bool(const UiElement&)>& drawsOpaque) {
    for (std::size_t c = canvases.size(); c-- > 0;) {
        if (canvases[c].worldSpace) continue;
        const auto& elements = canvases[c].elements;
        for (std::size_t e = elements.size(); e-- > 0;) {
            const UiElement& element = elements[e];
            if (element.kind != UiElement::Kind::Picture || element.color.a < 1.0f ||
                element.stencil != engine::StencilCompare::Disabled || !CoversScreen(element, screenSize))
                continue;
            if (drawsOpaque(element)) return UiCover{c, e};
        }
    }
    return std::nullopt;
}

}  // namespace kestro::backends::render
