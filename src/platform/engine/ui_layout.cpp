/*
 * Flattens a scene's canvases into lists of drawable elements. LayoutCanvases picks the enabled
 * canvases with no enabled canvas above them, sorts them by draw order and gives each a root
 * rectangle. Layout then walks the object tree below each one, passing down the rectangle, the
 * transform and the combined canvas group state, and appends an element for each graphic it can
 * show. Rectangles stay in canvas units and untransformed; the matrix stored beside them carries
 * the moves and scales, and CanvasCorners applies it.
 */
#include "kestro/platform/engine/ui_layout.h"

#include <algorithm>

#include "kestro/platform/engine/ui.h"

namespace kestro::engine {
namespace {

// Edges in canvas units with y up, so min is the lower-left corner.
struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
};

constexpr glm::vec2 kDefaultWorldCanvasSize{100.0f};

glm::mat3 Translation(glm::vec2 offset) {
    glm::mat3 m(1.0f);
    // glm matrices are column-major: the third column holds the offset, which reaches points
    // extended with a third component of 1.
    m[2] = glm::vec3(offset, 1.0f);
    return m;
}

glm::mat3 Scaling(glm::vec2 scale) {
    glm::mat3 m(1.0f);
    m[0][0] = scale.x;
    m[1][1] = scale.y;
    return m;
}

// The size is the anchor span plus sizeBeyondAnchors, and the pivot sits at its fraction of that
// span plus the offset. In a parent from 0 to 200 with anchors 0 and 1, pivot 0.5, size -40 and
// offset -10, the size is 160, the pivot lies at 90 and the result runs from 10 to 170.
Rect Place(const Rect& parent, const LayoutBox& rt) {
    const glm::vec2 anchorLow = parent.min + parent.size() * rt.anchorLow;
    const glm::vec2 anchorHigh = parent.min + parent.size() * rt.anchorHigh;
    const glm::vec2 size = anchorHigh - anchorLow + rt.sizeBeyondAnchors;
    const glm::vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * rt.pivot + rt.anchorOffset;
    const glm::vec2 min = pivotPoint - size * rt.pivot;
    return {min, min + size};
}

// The rectangle of the given aspect ratio (width / height) that fits in or covers `outer`,
// centred on it.
Rect Fit(const Rect& outer, float aspect, bool cover) {
    const glm::vec2 size = outer.size();
    if (aspect <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return outer;
    // Covering takes the opposite side from fitting. For a 200x100 outer and aspect 1, fitting is
    // limited by the height and gives 100x100, while covering follows the width and gives 200x200.
    const bool widthLimits = (size.x / size.y < aspect) != cover;
    const glm::vec2 fitted = widthLimits ? glm::vec2(size.x, size.x / aspect) : glm::vec2(size.y * aspect, size.y);
    const glm::vec2 centre = (outer.min + outer.max) * 0.5f;
    return {centre - fitted * 0.5f, centre + fitted * 0.5f};
}

// The two modes where one side controls the other resize the element around its pivot: 100x50 at
// aspect 4 with the width in control becomes 100x25. The two parent modes drop the element's own
// rectangle and work from the parent's alone.
Rect ApplyFitter(const Rect& rect, const Rect& parent, const AspectKeeper& fitter, glm::vec2 pivot) {
    const float aspect = fitter.aspectRatio;
    if (aspect <= 0.0f) return rect;
    const glm::vec2 pivotPoint = rect.min + rect.size() * pivot;
    glm::vec2 size = rect.size();
    switch (fitter.aspectMode) {
        case AspectRule::None: return rect;
        case AspectRule::WidthControlsHeight: size.y = size.x / aspect; break;
        case AspectRule::HeightControlsWidth: size.x = size.y * aspect; break;
        case AspectRule::FitInParent: return Fit(parent, aspect, false);
        case AspectRule::EnvelopeParent: return Fit(parent, aspect, true);
    }
    const glm::vec2 min = pivotPoint - size * pivot;
    return {min, min + size};
}

// What the canvas groups on one object and above it add up to.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool catchesPointer = true;

    // Returns a new state and leaves this one unchanged, so siblings do not affect each other.
    // Alphas multiply, 0.5 under 0.5 giving 0.25, while one false flag switches off everything
    // below it. Disabled groups count for nothing.
    GroupState With(const GameObject& object) const {
        GroupState next = *this;
        for (const auto* group : object.FindComponents<CanvasGroup>()) {
            if (!group->enabled()) continue;
            next.alpha *= group->alpha;
            next.interactable = next.interactable && group->interactable;
            next.catchesPointer = next.catchesPointer && group->catchesPointer;
        }
        return next;
    }
};

// The element shrinks to the picture's shape inside its rectangle, centred.
void KeepShape(UiElement& element, const Rect& rect, const std::shared_ptr<Texture>& picture) {
    // Without a picture of usable size there is no shape to keep, and the element fills its
    // rectangle.
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    const Rect fitted = Fit(rect, static_cast<float>(picture->width()) / static_cast<float>(picture->height()), false);
    element.min = fitted.min;
    element.max = fitted.max;
}

// The picture keeps its shape and covers the whole rectangle: what overflows is cut off evenly
// on both sides.
void CropToFill(UiElement& element, const Rect& rect, const std::shared_ptr<Texture>& picture) {
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    const glm::vec2 size = rect.max - rect.min;
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    // How much wider the picture is than the rectangle, in proportion. A 200x100 picture in a
    // square gives 2, so half its width is shown, from u 0.25 to 0.75; below 1 the height is
    // cropped instead. The rectangle itself does not change.
    const float excess = (static_cast<float>(picture->width()) / static_cast<float>(picture->height())) /
                         (size.x / size.y);
    const glm::vec2 shown = excess > 1.0f ? glm::vec2(1.0f / excess, 1.0f) : glm::vec2(1.0f, excess);
    element.uvMin = (glm::vec2(1.0f) - shown) * 0.5f;
    element.uvMax = element.uvMin + shown;
}

// Walks one canvas depth first and appends to the layout it was given, which must outlive it.
class Layout {
public:
    explicit Layout(UiCanvasLayout& out) : out_(out) {}

    void Visit(const GameObject& object, const Rect& parent, const glm::mat3& parentToCanvas, const GroupState& above,
               bool isRoot, const Rect& rootRect) {
        // The root's rectangle comes from the caller; its own LayoutBox, aspect rule and transform
        // are not applied here.
        Rect rect = rootRect;
        glm::vec2 pivot{0.5f};
        if (!isRoot) {
            rect = parent;
            if (const auto* rt = object.FindComponent<LayoutBox>()) {
                rect = Place(parent, *rt);
                pivot = rt->pivot;
            }
            // Runs after the anchors, since it reshapes their result. An object without a
            // LayoutBox starts from the parent's whole rectangle and a centred pivot.
            if (const auto* fitter = object.FindComponent<AspectKeeper>(); fitter && fitter->enabled())
                rect = ApplyFitter(rect, parent, *fitter, pivot);
        }

        glm::mat3 toCanvas = parentToCanvas;
        if (!isRoot) {
            // Local moves and scales of an element act about its pivot, and on everything below it.
            const Transform& t = object.transform();
            const glm::vec2 pivotPoint = rect.min + rect.size() * pivot;
            // Read from right to left: bring the pivot to the origin, scale, then move back with
            // the local offset added. With the pivot at 50 and scale 2, a point at 60 lands at 70.
            // The parent's matrix comes last, so its scale also acts on this element's move.
            toCanvas = parentToCanvas * Translation(pivotPoint + glm::vec2(t.localPosition)) *
                       Scaling(glm::vec2(t.localScale)) * Translation(-pivotPoint);
        }

        // An object's own groups apply to its own graphics as well as to its children.
        const GroupState groups = above.With(object);
        // Emitting before descending puts a parent ahead of its children in the list, and siblings
        // in child order.
        for (const auto* graphic : object.FindComponents<Graphic>())
            if (graphic->enabled()) Emit(*graphic, rect, toCanvas, groups);

        for (const Transform* child : object.transform().children()) {
            const GameObject& next = child->gameObject();
            // An inactive object takes its whole subtree out. A nested canvas gets no special
            // handling and is laid out as part of this one.
            if (next.IsAlive() && next.activeFlag()) Visit(next, rect, toCanvas, groups, false, rect);
        }
    }

private:
    void Emit(const Graphic& graphic, const Rect& rect, const glm::mat3& toCanvas, const GroupState& groups) {
        UiElement element;
        element.object = &graphic.gameObject();
        element.min = rect.min;
        element.max = rect.max;
        element.toCanvas = toCanvas;
        element.color = graphic.color;
        // Only the element's copy is faded; the graphic keeps its own colour.
        element.color.a *= groups.alpha;
        // Screen overlays are not masked by what the scene left in the stencil buffer.
        element.stencil = out_.worldSpace ? StencilOf(graphic.material.get()) : StencilCompare::Disabled;
        // Either the graphic or a group above it can turn pointer input off.
        element.takesPointer = graphic.takesPointer && groups.catchesPointer;
        element.interactable = groups.interactable;

        if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
            element.texture = image->sprite;
            if (image->type == ImageType::Filled) {
                // Filled images grow from the left edge.
                const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
                // Nothing would be visible, so no element is added, and the image takes no pointer
                // either.
                if (fill <= 0.0f) return;
                // The rectangle and the texture range shrink together, so the picture is cut
                // rather than squeezed: a 200-wide image at 0.25 shows the first quarter of the
                // sprite across 50 units. A filled image ignores keepAspect.
                element.max.x = element.min.x + (element.max.x - element.min.x) * fill;
                element.uvMax.x = fill;
            } else if (image->keepAspect) {
                KeepShape(element, rect, image->sprite);
            }
        } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
            element.texture = raw->texture;
            element.renderTexture = raw->renderTexture;
            element.needsPicture = true;
            // Cropping wins when both flags are set. Both take the shape from `texture`, so a
            // RawImage with only a renderTexture fills its rectangle.
            if (raw->cropToFill) CropToFill(element, rect, raw->texture);
            else if (raw->keepAspect) KeepShape(element, rect, raw->texture);
        } else if (const auto* text = dynamic_cast<const Text*>(&graphic)) {
            if (text->text.empty() || text->fontSize <= 0) return;
            element.kind = UiElement::Kind::Text;
            element.text = text->text;
            element.fontSize = text->fontSize;
            element.outlineColor = text->outlineColor;
            // The outline fades with its text: opaque outline, text alpha 0.5 and group alpha 0.5
            // give 0.25.
            element.outlineColor.a *= graphic.color.a * groups.alpha;
        } else {
            // Other kinds of Graphic have nothing to draw here and add no element.
            return;
        }
        out_.elements.push_back(std::move(element));
    }

    UiCanvasLayout& out_;
};

// Canvas groups on the objects above a root canvas.
GroupState GroupsAbove(const GameObject& object) {
    std::vector<const GameObject*> above;
    // Starts at the parent, because Visit adds the groups on the canvas object itself; including
    // them here would apply their alpha twice.
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) above.push_back(&t->gameObject());
    GroupState state;
    for (auto it = above.rbegin(); it != above.rend(); ++it) state = state.With(**it);
    return state;
}

// Disabled canvases do not count, so a canvas below a disabled one can still be a root.
bool HasCanvasAbove(const GameObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
        const auto* canvas = t->gameObject().FindComponent<Canvas>();
        if (canvas && canvas->enabled()) return true;
    }
    return false;
}

Rect WorldCanvasRect(const GameObject& object) {
    const auto* rt = object.FindComponent<LayoutBox>();
    const glm::vec2 size = rt ? rt->sizeBeyondAnchors : kDefaultWorldCanvasSize;
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    // Puts the pivot at the object's origin, so canvasToWorld places the canvas by its pivot. The
    // default size with a centred pivot spans -50 to 50.
    const glm::vec2 min = -size * pivot;
    return {min, min + size};
}

}  // namespace

std::vector<UiCanvasLayout> LayoutCanvases(const Scene& scene, glm::vec2 screenSize) {
    std::vector<const Canvas*> roots;
    for (const Canvas* canvas : scene.FindAllOfType<Canvas>())
        if (canvas->enabled() && !HasCanvasAbove(canvas->gameObject())) roots.push_back(canvas);
    // Lower draw orders come first; the stable sort keeps canvases with equal order in the
    // sequence the scene returned them.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->drawOrder < b->drawOrder; });

    std::vector<UiCanvasLayout> layouts;
    for (const Canvas* canvas : roots) {
        UiCanvasLayout layout;
        const GameObject& object = canvas->gameObject();
        // Must be set before the walk, as Emit reads it to choose the stencil mode.
        layout.worldSpace = canvas->drawMode == CanvasRenderMode::WorldSpace;
        Rect rect{{0.0f, 0.0f}, screenSize};
        glm::mat3 toScreen(1.0f);
        if (layout.worldSpace) {
            // The object's transform goes here and toScreen stays the identity, so the elements of
            // a world canvas remain in canvas units.
            layout.canvasToWorld = object.transform().localToWorldMatrix();
            layout.worldCamera = canvas->worldCamera;
            rect = WorldCanvasRect(object);
        } else if (const auto* scaling = object.FindComponent<CanvasScaling>(); scaling && scaling->enabled()) {
            const float scale = scaling->ScaleFor(screenSize);
            // A 2160x4800 screen with a 1080x1920 reference has scale 2, so the canvas is
            // 1080x2400 units, and toScreen brings them back to pixels.
            rect.max = screenSize / scale;
            toScreen = Scaling(glm::vec2(scale));
        }
        Layout(layout).Visit(object, rect, toScreen, GroupsAbove(object), true, rect);
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

// Corners run lower-left, lower-right, upper-right, upper-left before the matrix is applied. For
// an overlay canvas the results are screen pixels, because its matrix includes the canvas scale.
std::array<glm::vec2, 4> CanvasCorners(const UiElement& element) {
    const glm::vec2 points[4] = {
        element.min, {element.max.x, element.min.y}, element.max, {element.min.x, element.max.y}};
    std::array<glm::vec2, 4> corners;
    for (int i = 0; i < 4; ++i) corners[i] = glm::vec2(element.toCanvas * glm::vec3(points[i], 1.0f));
    return corners;
}

}  // namespace kestro::engine
