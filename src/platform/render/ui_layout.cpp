/*
 * Turns a scene's canvases into flat lists of elements ready to draw. LayoutCanvases takes the
 * enabled canvases with no enabled canvas above them, orders them and gives each a root rectangle.
 * Layout::Visit then walks down the objects, passing on a rectangle, a matrix and an alpha, and
 * Emit appends an element for a graphic that would show. Rectangles come from anchors, sizes and
 * fitters, while local moves and scales go into the toCanvas matrix instead. Elements are stored
 * parent first, then children in order, so drawing the list from start to end puts children on
 * top.
 */
#include "platform/render/ui_layout.h"

#include <algorithm>

#include "platform/engine/ui.h"

namespace engine {
namespace {

struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
};

constexpr glm::vec2 kDefaultWorldCanvasSize{100.0f};

// glm matrices are column-major: m[2] is the third column, which moves points whose third
// component is 1.
glm::mat3 Translation(glm::vec2 offset) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(offset, 1.0f);
    return m;
}

glm::mat3 Scaling(glm::vec2 scale) {
    glm::mat3 m(1.0f);
    m[0][0] = scale.x;
    m[1][1] = scale.y;
    return m;
}

// Anchors are fractions of the parent, and sizeDelta is added to the span between them. With a
// parent 0..200 wide, anchors 0 and 1, sizeDelta -20 and pivot 0.5, the size is 180 and the pivot
// point 100, giving 10..190. With both anchors at 0.5, the span is 0 and sizeDelta is the whole
// size.
Rect Place(const Rect& parent, const RectTransform& rt) {
    const glm::vec2 anchorMin = parent.min + parent.size() * rt.anchorMin;
    const glm::vec2 anchorMax = parent.min + parent.size() * rt.anchorMax;
    const glm::vec2 size = anchorMax - anchorMin + rt.sizeDelta;
    const glm::vec2 pivotPoint = anchorMin + (anchorMax - anchorMin) * rt.pivot + rt.anchoredPosition;
    const glm::vec2 min = pivotPoint - size * rt.pivot;
    return {min, min + size};
}

// The rectangle of the given aspect ratio (width / height) that fits in or covers `outer`,
// centred on it.
Rect Fit(const Rect& outer, float aspect, bool cover) {
    const glm::vec2 size = outer.size();
    // A ratio or size that is not positive would divide by zero or flip the result, so the outer
    // rectangle is kept.
    if (aspect <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return outer;
    // For a 200x100 outer and aspect 1, the outer is the wider one: fitting takes the height and
    // gives 100x100, covering takes the width and gives 200x200.
    const bool widthLimits = (size.x / size.y < aspect) != cover;
    const glm::vec2 fitted = widthLimits ? glm::vec2(size.x, size.x / aspect) : glm::vec2(size.y * aspect, size.y);
    const glm::vec2 centre = (outer.min + outer.max) * 0.5f;
    return {centre - fitted * 0.5f, centre + fitted * 0.5f};
}

// The two modes that derive one side from the other resize about the pivot point, which stays
// where it was. The two parent modes ignore the element's own rectangle and pivot and centre on
// the parent.
Rect ApplyFitter(const Rect& rect, const Rect& parent, const AspectRatioFitter& fitter, glm::vec2 pivot) {
    const float aspect = fitter.aspectRatio;
    if (aspect <= 0.0f) return rect;
    const glm::vec2 pivotPoint = rect.min + rect.size() * pivot;
    glm::vec2 size = rect.size();
    switch (fitter.aspectMode) {
        case AspectMode::None: return rect;
        case AspectMode::WidthControlsHeight: size.y = size.x / aspect; break;
        case AspectMode::HeightControlsWidth: size.x = size.y * aspect; break;
        case AspectMode::FitInParent: return Fit(parent, aspect, false);
        case AspectMode::EnvelopeParent: return Fit(parent, aspect, true);
    }
    const glm::vec2 min = pivotPoint - size * pivot;
    return {min, min + size};
}

// Keeps a reference to the layout it fills, so that layout must outlive it.
class Layout {
public:
    explicit Layout(UiCanvasLayout& out) : out_(out) {}

    // The root takes rootRect as it is; its own RectTransform, fitter and local transform are not
    // applied here, since LayoutCanvases has already settled its place.
    void Visit(const GameObject& object, const Rect& parent, const glm::mat3& parentToCanvas, float parentAlpha,
               bool isRoot, const Rect& rootRect) {
        Rect rect = rootRect;
        glm::vec2 pivot{0.5f};
        if (!isRoot) {
            // Without a RectTransform, an element fills its parent's rectangle and has its pivot
            // at the centre.
            rect = parent;
            if (const auto* rt = object.GetComponent<RectTransform>()) {
                rect = Place(parent, *rt);
                pivot = rt->pivot;
            }
            if (const auto* fitter = object.GetComponent<AspectRatioFitter>(); fitter && fitter->enabled())
                rect = ApplyFitter(rect, parent, *fitter, pivot);
        }

        glm::mat3 toCanvas = parentToCanvas;
        if (!isRoot) {
            // Local moves and scales of an element act about its pivot, and on everything below it.
            const Transform& t = object.transform();
            const glm::vec2 pivotPoint = rect.min + rect.size() * pivot;
            // Read from right to left: bring the pivot to the origin, scale, then move back with
            // the local position added. With the pivot at 50, scale 2 and position 10, x = 60
            // becomes (60 - 50) * 2 + 60 = 80.
            toCanvas = parentToCanvas * Translation(pivotPoint + glm::vec2(t.localPosition)) *
                       Scaling(glm::vec2(t.localScale)) * Translation(-pivotPoint);
        }

        // Group alphas multiply down the tree: 0.5 inside 0.5 gives 0.25.
        float alpha = parentAlpha;
        for (const auto* group : object.GetComponents<CanvasGroup>())
            if (group->enabled()) alpha *= group->alpha;

        for (const auto* graphic : object.GetComponents<Graphic>())
            if (graphic->enabled()) Emit(*graphic, rect, toCanvas, alpha);

        for (const Transform* child : object.transform().children()) {
            const GameObject& next = child->gameObject();
            // An inactive child hides its whole subtree. A nested canvas is visited like any other
            // object, so its graphics join this list and its sortingOrder has no effect.
            if (next.IsAlive() && next.activeSelf()) Visit(next, rect, toCanvas, alpha, false, rect);
        }
    }

private:
    // Appends nothing for a graphic that is fully transparent, an empty fill, text without
    // characters or size, or a kind not handled below.
    void Emit(const Graphic& graphic, const Rect& rect, const glm::mat3& toCanvas, float groupAlpha) {
        UiElement element;
        element.object = &graphic.gameObject();
        element.min = rect.min;
        element.max = rect.max;
        element.toCanvas = toCanvas;
        element.color = graphic.color;
        element.color.a *= groupAlpha;
        // Screen overlays are not masked by what the scene left in the stencil buffer.
        element.stencil = out_.worldSpace ? StencilOf(graphic.material.get()) : StencilCompare::Disabled;
        if (element.color.a <= 0.0f) return;

        if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
            element.texture = image->sprite;
            if (image->type == ImageType::Filled) {
                // Filled images grow from the left edge.
                const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
                if (fill <= 0.0f) return;
                // Rectangle and texture range shrink together, so the picture is cut off rather
                // than squeezed: a fill of 0.25 on a width of 200 draws 50 units with uvMax.x at
                // 0.25.
                element.max.x = element.min.x + (element.max.x - element.min.x) * fill;
                element.uvMax.x = fill;
            } else if (image->preserveAspect && image->sprite && image->sprite->height() > 0) {
                const Rect fitted = Fit(rect, static_cast<float>(image->sprite->width()) /
                                                  static_cast<float>(image->sprite->height()), false);
                element.min = fitted.min;
                element.max = fitted.max;
            }
        } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
            element.texture = raw->texture;
            element.renderTexture = raw->renderTexture;
        } else if (const auto* text = dynamic_cast<const Text*>(&graphic)) {
            if (text->text.empty() || text->fontSize <= 0) return;
            element.kind = UiElement::Kind::Text;
            element.text = text->text;
            element.fontSize = text->fontSize;
        } else {
            return;
        }
        out_.elements.push_back(std::move(element));
    }

    UiCanvasLayout& out_;
};

// The search starts at the parent, so a canvas does not count itself. Disabled canvases are passed
// over, which lets a canvas below one become a root.
bool HasCanvasAbove(const GameObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
        const auto* canvas = t->gameObject().GetComponent<Canvas>();
        if (canvas && canvas->enabled()) return true;
    }
    return false;
}

// Puts the canvas origin at its pivot, the point that canvasToWorld places in the scene: size 100
// with pivot 0.5 spans -50..50. There is no parent rectangle here, so sizeDelta is the full size.
Rect WorldCanvasRect(const GameObject& object) {
    const auto* rt = object.GetComponent<RectTransform>();
    const glm::vec2 size = rt ? rt->sizeDelta : kDefaultWorldCanvasSize;
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    const glm::vec2 min = -size * pivot;
    return {min, min + size};
}

}  // namespace

std::vector<UiCanvasLayout> LayoutCanvases(const Scene& scene, glm::vec2 screenSize) {
    std::vector<const Canvas*> roots;
    for (const Canvas* canvas : scene.FindObjectsOfType<Canvas>())
        if (canvas->enabled() && !HasCanvasAbove(canvas->gameObject())) roots.push_back(canvas);
    // Lower sortingOrder comes first; the stable sort keeps canvases with equal values in the
    // order the scene returned them.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    std::vector<UiCanvasLayout> layouts;
    for (const Canvas* canvas : roots) {
        UiCanvasLayout layout;
        const GameObject& object = canvas->gameObject();
        layout.worldSpace = canvas->renderMode == CanvasRenderMode::WorldSpace;
        Rect rect{{0.0f, 0.0f}, screenSize};
        if (layout.worldSpace) {
            layout.canvasToWorld = object.transform().localToWorldMatrix();
            rect = WorldCanvasRect(object);
        }
        Layout(layout).Visit(object, rect, glm::mat3(1.0f), 1.0f, true, rect);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

}  // namespace engine
