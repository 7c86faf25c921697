#include "shell/first_scene.h"

#include "platform/engine/ui.h"
#include "shell/scene_dispatcher.h"
#include "shell/set_config.h"

namespace {

std::shared_ptr<SceneConfiguration> Record(int sceneId, int buildIndex) {
    auto record = std::make_shared<SceneConfiguration>();
    record->scene_id = sceneId;
    record->scene_index = buildIndex;
    record->CheckCameraPermission = true;
    return record;
}

engine::GameObject& Child(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    return scene.CreateGameObject(name, &parent.transform());
}

}  // namespace

const std::vector<std::shared_ptr<SceneConfiguration>>& FirstSceneRecords() {
    static const std::vector<std::shared_ptr<SceneConfiguration>> records{Record(1, 1), Record(2, 2)};
    return records;
}

void BuildFirstScene(engine::Scene& scene) {
    auto& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>();

    auto& warning = Child(scene, "WarningPanel", canvas);
    auto& warningGroup = warning.AddComponent<engine::CanvasGroup>();
    warningGroup.alpha = 0.0f;
    warning.AddComponent<engine::Image>();

    auto& status = Child(scene, "StatusText", canvas);
    auto& statusText = status.AddComponent<engine::Text>();

    auto& errorScreen = Child(scene, "CameraErrorScreen", canvas);
    errorScreen.AddComponent<engine::Image>();
    auto& back = Child(scene, "BackButton", errorScreen).AddComponent<engine::Button>();
    errorScreen.SetActive(false);

    auto& dispatcherObject = scene.CreateGameObject("SceneDispatcher");
    auto& dispatcher = dispatcherObject.AddComponent<SceneDispatcher>();
    dispatcher.WarningPanel = &warningGroup;
    dispatcher.errorText = &statusText;
    dispatcher.errorScreen = &errorScreen;
    dispatcher.sceneConfigurations = FirstSceneRecords();
    back.onClick.Add([&dispatcher] { dispatcher.Back(); });

    scene.CreateGameObject("setConfig").AddComponent<setConfig>();
}
