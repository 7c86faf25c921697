#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "kestro/platform/engine/input.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::engine {

// The element a touch at a screen point lands on: the topmost one that takes touches. Screen
// overlays lie over world-space canvases (the last drawn on top); among world-space canvases
// the nearest to its camera wins, and an element masked by the stencil counts only where its
// camera draws it. Null when the point is over no such element.
const GameObject* UiElementAt(const Scene& scene, glm::vec2 screenSize, glm::vec2 point);

// The button a touch on `hit` acts on: the first on it or above it.
Button* ButtonAt(const GameObject* hit);

// Why a control did not take a press (none when it did).
struct PressOutcome {
    enum class Refusal { None, Hidden, NotInteractable, Covered };
    Refusal refusal = Refusal::None;
    std::string coveredBy;  // the object in front, when covered

    bool pressed() const { return refusal == Refusal::None; }
    // "done", "hidden", "not interactable" or "covered by NAME".
    std::string Describe() const;
};

// A press of the control as a finger at its centre would make it: refused when the control
// is hidden (inactive, off the screen, masked away there by the stencil, or transparent under
// a group that lets touches through), not interactable (itself or a canvas group above it, or under a group that lets
// touches through) or covered there by another element that takes touches; otherwise its
// click list runs.
PressOutcome PressThroughScreen(const Scene& scene, glm::vec2 screenSize, Button& button);
// The same press of the button on the scene's object of that name, told in words: Describe(),
// or "no active control of that name".
std::string PressControlNamed(const Scene* scene, glm::vec2 screenSize, std::string_view objectName);

// The one path of the primary pointer into screen and world-space UI: a button is clicked
// when the pointer goes down and comes up on it while it takes touches and is interactable.
class UiPointer {
public:
    // Once per frame, before anything reads the pointer; marks the input when the pointer is
    // down over an element that takes touches.
    void Step(const Scene* scene, glm::vec2 screenSize, Input& input);

private:
    bool wasDown_ = false;
    glm::vec2 lastPoint_{0.0f};
    Ref<Button> pressed_;
};

}  // namespace kestro::engine
