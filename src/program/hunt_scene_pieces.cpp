#include "program/hunt_scene_pieces.h"

#include "platform/engine/ui.h"

namespace GamedayProgram::HuntScenePieces {

engine::GameObject& UiObject(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = scene.CreateGameObject(name, &parent);
    object.AddComponent<engine::RectTransform>();
    return object;
}

ServerLoadImage& ImageWidget(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = UiObject(scene, name, parent);
    object.AddComponent<engine::RawImage>();
    return object.AddComponent<ServerLoadImage>();
}

engine::GameObject& HiddenPanel(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& panel = UiObject(scene, name, parent);
    auto& group = panel.AddComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    group.interactable = false;
    group.blocksRaycasts = false;
    return panel;
}

void AddPicker(engine::GameObject& object, AllAssets item) { object.AddComponent<LangPicker>().currAsset = item; }

}  // namespace GamedayProgram::HuntScenePieces
