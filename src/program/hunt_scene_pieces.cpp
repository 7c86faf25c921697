/*
 * Small builders that the hunt's layout code chains: UiObject makes a child that fills its parent,
 * and the others put an image, a text, a hidden group or a language picker on an object.
 */
#include "kestro/program/hunt_scene_pieces.h"

#include <utility>

#include "kestro/platform/engine/ui.h"

namespace kestro::GamedayProgram::HuntScenePieces {

// Fills its parent until placed otherwise.
engine::GameObject& UiObject(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = scene.CreateGameObject(name, &parent);
    engine::StretchBetween(object, glm::vec2(0.0f), glm::vec2(1.0f));
    return object;
}

ServerLoadImage& ImageWidget(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = UiObject(scene, name, parent);
    object.AttachComponent<engine::RawImage>().keepAspect = true;
    return object.AttachComponent<ServerLoadImage>();
}

// Zero alpha alone would leave an invisible panel still taking touches, so the group also stops
// interacting and catching the pointer. Showing the panel means undoing all three settings.
engine::GameObject& HiddenPanel(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& panel = UiObject(scene, name, parent);
    auto& group = panel.AttachComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    group.interactable = false;
    group.catchesPointer = false;
    return panel;
}

engine::Text& Label(engine::Scene& scene, const std::string& name, engine::Transform& parent, std::string text,
                    int fontSize) {
    auto& label = UiObject(scene, name, parent).AttachComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    return label;
}

// The item must suit the object: a picture item needs one from ImageWidget, a text item one from
// Label. Otherwise the picker only logs an error.
void AddPicker(engine::GameObject& object, AllAssets item) { object.AttachComponent<LangPicker>().currAsset = item; }

}  // namespace kestro::GamedayProgram::HuntScenePieces
