/*
 * Finds which UI element lies under a screen point and presses buttons, either for the live
 * pointer or on request as if a finger had touched the control's centre. Each entry point that
 * needs a hit test lays the canvases out anew, turns elements into screen quads and asks overlays
 * before world-space canvases. The element pointers passed between the helpers point into that
 * layout, so they are good only while the local vector lives. Only UiPointer keeps state from call
 * to call, which is why its step has to see the frames in order.
 */
#include "kestro/platform/engine/ui_pointer.h"

#include <array>
#include <limits>
#include <optional>

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/stencil_mask.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::engine {
namespace {

// An element's outline on the screen, in pixels (y up), with its depth for world canvases.
struct ScreenQuad {
    std::array<glm::vec2, 4> corners;
    float depth = 0.0f;
};

// Overlay corners are already in pixels, so they come back as they are with depth 0 and never as
// nullopt. World-space corners go from canvas units to world and then through the canvas's camera;
// without a camera there is no quad.
std::optional<ScreenQuad> OnScreen(const UiCanvasLayout& canvas, const UiElement& element) {
    ScreenQuad quad;
    quad.corners = CanvasCorners(element);
    if (!canvas.worldSpace) return quad;
    if (!canvas.worldCamera) return std::nullopt;
    float depth = 0.0f;
    for (glm::vec2& corner : quad.corners) {
        const glm::vec3 world = glm::vec3(canvas.canvasToWorld * glm::vec4(corner, 0.0f, 1.0f));
        const glm::vec3 screen = canvas.worldCamera->ScreenPointOf(world);
        // One corner at or behind the camera drops the whole element, because its projection would
        // not give a usable outline.
        if (screen.z <= 0.0f) return std::nullopt;
        corner = glm::vec2(screen);
        // A quarter of each corner's depth adds up to the mean: corners at 2, 2, 4 and 4 give 3.
        depth += screen.z * 0.25f;
    }
    quad.depth = depth;
    return quad;
}

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Inside a convex quad of either winding.
bool Contains(const ScreenQuad& quad, glm::vec2 point) {
    bool anyPositive = false;
    bool anyNegative = false;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = quad.corners[static_cast<std::size_t>(i)];
        const glm::vec2 b = quad.corners[static_cast<std::size_t>((i + 1) % 4)];
        // The sign tells on which side of the edge the point lies. For corners (0,0), (10,0),
        // (10,10), (0,10), the point (5,5) gives 50 on every edge and is inside, while (15,5)
        // gives 50 on the first and -50 on the second and is outside. A point on an edge gives 0,
        // which sets neither flag and so counts as inside.
        const float side = Cross(b - a, point - a);
        anyPositive = anyPositive || side > 0.0f;
        anyNegative = anyNegative || side < 0.0f;
    }
    return !(anyPositive && anyNegative);
}

glm::vec2 Centre(const ScreenQuad& quad) {
    return (quad.corners[0] + quad.corners[1] + quad.corners[2] + quad.corners[3]) * 0.25f;
}

const UiElement* TopmostOnScreen(const std::vector<UiCanvasLayout>& canvases, glm::vec2 point) {
    // Canvases and elements are stored in drawing order, so walking both backwards meets the
    // topmost first and the first match is the answer.
    for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
        if (canvas->worldSpace) continue;
        // The optional is dereferenced unchecked below; that holds because world-space canvases
        // were skipped and OnScreen always gives overlays a quad.
        for (auto element = canvas->elements.rbegin(); element != canvas->elements.rend(); ++element)
            if (element->takesPointer && Contains(*OnScreen(*canvas, *element), point)) return &*element;
    }
    return nullptr;
}

// A world-space element masked by the stencil is there for a touch only where it is drawn.
bool DrawnAt(const Scene& scene, const UiCanvasLayout& canvas, const UiElement& element, glm::vec2 point) {
    return !canvas.worldSpace || !canvas.worldCamera ||
           DrawnThroughStencilAt(scene, *canvas.worldCamera, point, element.stencil);
}

const UiElement* NearestInWorld(const Scene& scene, const std::vector<UiCanvasLayout>& canvases, glm::vec2 point) {
    const UiElement* nearest = nullptr;
    float nearestDepth = std::numeric_limits<float>::infinity();
    for (const UiCanvasLayout& canvas : canvases) {
        if (!canvas.worldSpace) continue;
        for (auto element = canvas.elements.rbegin(); element != canvas.elements.rend(); ++element) {
            if (!element->takesPointer) continue;
            const auto quad = OnScreen(canvas, *element);
            // Equal depth does not replace the earlier find, so of two canvases at the same depth
            // the one earlier in the list wins.
            if (!quad || !Contains(*quad, point) || quad->depth >= nearestDepth) continue;
            // Asked last, after the geometry has matched. An element the stencil hides here does
            // not end the search, so one drawn before it in the same canvas can still be hit.
            if (!DrawnAt(scene, canvas, *element, point)) continue;
            nearest = &*element;
            nearestDepth = quad->depth;
            // Within a canvas the drawing order decides, not depth, so the elements under this one
            // are not looked at.
            break;
        }
    }
    return nearest;
}

const UiElement* TopmostAt(const Scene& scene, const std::vector<UiCanvasLayout>& canvases, glm::vec2 point) {
    const UiElement* onScreen = TopmostOnScreen(canvases, point);
    return onScreen ? onScreen : NearestInWorld(scene, canvases, point);
}

// Climbs from the object through its parents; a null object is below nothing.
bool IsSelfOrBelow(const GameObject* object, const GameObject& top) {
    for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &top) return true;
    return false;
}

bool Inside(glm::vec2 point, glm::vec2 screenSize) {
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= screenSize.x && point.y <= screenSize.y;
}

}  // namespace

const GameObject* UiElementAt(const Scene& scene, glm::vec2 screenSize, glm::vec2 point) {
    const auto canvases = LayoutCanvases(scene, screenSize);
    const UiElement* hit = TopmostAt(scene, canvases, point);
    // The object is returned rather than the element, which dies with the local layout.
    return hit ? hit->object : nullptr;
}

Button* ButtonAt(const GameObject* hit) {
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        auto* button = t->gameObject().FindComponent<Button>();
        // A disabled button does not end the climb; an enabled one further up may still take the
        // touch.
        if (button && button->enabled()) return button;
        // Checked after the button, so a button on the canvas object itself still counts, but
        // nothing above the nearest canvas does.
        if (t->gameObject().FindComponent<Canvas>()) break;
    }
    return nullptr;
}

std::string PressOutcome::Describe() const {
    switch (refusal) {
        case Refusal::None: return "done";
        case Refusal::Hidden: return "hidden";
        case Refusal::NotInteractable: return "not interactable";
        case Refusal::Covered: return "covered by " + coveredBy;
    }
    return "done";
}

PressOutcome PressThroughScreen(const Scene& scene, glm::vec2 screenSize, Button& button) {
    using Refusal = PressOutcome::Refusal;
    // The refusals are tested in a fixed order, and the first that applies is reported: a control
    // that is both hidden and covered is told as hidden.
    if (!button.isLive()) return {Refusal::Hidden, {}};
    const GameObject& control = button.gameObject();
    const auto canvases = LayoutCanvases(scene, screenSize);
    // The control's own element is where a finger goes; a control without a graphic of its
    // own is touched through the first one below it.
    const UiCanvasLayout* canvasOf = nullptr;
    const UiElement* target = nullptr;
    bool visible = false;
    for (const UiCanvasLayout& canvas : canvases)
        for (const UiElement& element : canvas.elements) {
            if (!IsSelfOrBelow(element.object, control)) continue;
            // Gathered over all elements of the control, not just the target: a transparent touch
            // area with an opaque label below it counts as visible.
            visible = visible || element.color.a > 0.0f;
            // The first element found is kept until one on the control itself turns up, which
            // later children cannot displace.
            if (!target || (element.object == &control && target->object != &control)) {
                target = &element;
                canvasOf = &canvas;
            }
        }
    // A screen takes touches from the first frame of its fade in, while still transparent.
    if (!target || (!visible && !target->takesPointer)) return {Refusal::Hidden, {}};
    const auto quad = OnScreen(*canvasOf, *target);
    if (!quad || !Inside(Centre(*quad), screenSize) || !DrawnAt(scene, *canvasOf, *target, Centre(*quad)))
        return {Refusal::Hidden, {}};
    if (!button.interactable || !target->interactable || !target->takesPointer) return {Refusal::NotInteractable, {}};
    // The same hit test as for a real touch. A child of the control in front is no obstacle, since
    // a touch on it climbs to the control.
    const UiElement* front = TopmostAt(scene, canvases, Centre(*quad));
    if (!front || !IsSelfOrBelow(front->object, control))
        return {Refusal::Covered, front && front->object ? front->object->name : "nothing"};
    button.Press();
    return {};
}

std::string PressControlNamed(const Scene* scene, glm::vec2 screenSize, std::string_view objectName) {
    GameObject* object = scene ? scene->Find(objectName) : nullptr;
    Button* button = object ? object->FindComponent<Button>() : nullptr;
    if (!button) return "no active control of that name";
    return PressThroughScreen(*scene, screenSize, *button).Describe();
}

void UiPointer::Step(const Scene* scene, glm::vec2 screenSize, Input& input) {
    const bool down = input.PrimaryPointerDown();
    // The position is taken only while the pointer is down, so a release is judged at the last
    // point it was held.
    if (down) lastPoint_ = input.PrimaryPointerPosition();
    // Forgetting the button makes the release that follows a cancel click nothing.
    if (input.pointerCancelled_) pressed_ = nullptr;
    input.pointerCancelled_ = false;
    input.pointerOverWorldUi_ = false;
    // The layout is skipped on idle frames, but the frame of the release still goes on, as the
    // click happens there.
    if (!scene || (!down && !wasDown_)) {
        wasDown_ = down;
        return;
    }
    const auto canvases = LayoutCanvases(*scene, screenSize);
    const UiElement* hit = TopmostAt(*scene, canvases, lastPoint_);
    Button* button = hit && hit->interactable ? ButtonAt(hit->object) : nullptr;
    if (down) {
        input.pointerOverWorldUi_ = NearestInWorld(*scene, canvases, lastPoint_) != nullptr;
        // Set only on the frame the pointer goes down: sliding onto a button later does not arm
        // it, while sliding off and back before the release still clicks.
        if (!wasDown_) pressed_ = button;
    } else if (pressed_ && pressed_.get() == button) {
        button->Press();
    }
    if (!down) pressed_ = nullptr;
    wasDown_ = down;
}

}  // namespace kestro::engine
