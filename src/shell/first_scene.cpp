/*
 * Builds the start scene in code: a canvas with its panels, texts and back button, then the
 * objects that do the work. The canvas children are created from back to front, so the status text
 * and the button come after the panels they must cover. The dispatcher gets pointers to these
 * widgets and the shared scene records, and reports through them while it counts down to the next
 * scene. The camera error screen and the warning panel both start out unseen.
 */
#include "kestro/shell/first_scene.h"

#include "kestro/platform/engine/ui.h"
#include "kestro/shell/scene_dispatcher.h"
#include "kestro/shell/set_config.h"

namespace kestro {

namespace {

constexpr glm::vec4 kPanelShade{0.06f, 0.06f, 0.09f, 1.0f};
constexpr glm::vec4 kButtonShade{0.2f, 0.2f, 0.26f, 1.0f};
constexpr int kStatusSize = 48;
constexpr int kReasonSize = 36;

// Leaves the record's delay at its default of 2.5 seconds. With the camera flag set on both
// records, the dispatcher finds it on the first one it looks at.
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

// At the top left.
engine::Button& BackButton(engine::Scene& scene, const char* name, engine::GameObject& panel) {
    auto& object = Child(scene, name, panel);
    // Anchor (0, 1) is the top left corner, with y growing upwards, so the offset (24, -24) moves
    // the button inwards from both edges.
    engine::PlaceAt(object, {0.0f, 1.0f}, {24.0f, -24.0f}, {200.0f, 110.0f});
    object.AttachComponent<engine::Image>().color = kButtonShade;
    auto& label = Child(scene, "Label", object).AttachComponent<engine::Text>();
    label.text = "Back";
    label.fontSize = kStatusSize;
    return object.AttachComponent<engine::Button>();
}

}  // namespace

const std::vector<std::shared_ptr<SceneConfiguration>>& FirstSceneRecords() {
    // Built on the first call and kept until the process ends. Copying the list copies shared
    // pointers, so every dispatcher counts down the same records: a delay that has run from 2.5 to
    // below zero stays there.
    static const std::vector<std::shared_ptr<SceneConfiguration>> records{Record(1, 1), Record(2, 2)};
    return records;
}

void BuildFirstScene(engine::Scene& scene) {
    auto& canvas = scene.CreateGameObject("Canvas");
    canvas.AttachComponent<engine::Canvas>();
    canvas.AttachComponent<engine::CanvasScaling>();

    // Full-screen panels (no rect transform: they fill the canvas), light text on dark.
    auto& warning = Child(scene, "WarningPanel", canvas);
    auto& warningGroup = warning.AttachComponent<engine::CanvasGroup>();
    // Transparent until the dispatcher meets a launch number that matches no record and raises the
    // alpha to 1.
    warningGroup.alpha = 0.0f;
    warning.AttachComponent<engine::Image>().color = kPanelShade;

    auto& reason = Child(scene, "ReasonText", warning);
    auto& reasonText = reason.AttachComponent<engine::Text>();
    reasonText.fontSize = kReasonSize;
    engine::PlaceAt(reason, {0.5f, 0.5f}, {0.0f, -200.0f}, {900.0f, 120.0f});

    auto& errorScreen = Child(scene, "CameraErrorScreen", canvas);
    errorScreen.AttachComponent<engine::Image>().color = kPanelShade;
    errorScreen.SetActive(false);

    // Over both panels: it carries the loading line and the camera-permission message.
    auto& status = Child(scene, "StatusText", canvas);
    auto& statusText = status.AttachComponent<engine::Text>();
    statusText.fontSize = kStatusSize;
    engine::PlaceAt(status, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 300.0f});
    // Over every panel, from the first frame: a way out while the scene waits, whatever for.
    auto& back = BackButton(scene, "BackButton", canvas);

    auto& dispatcherObject = scene.CreateGameObject("SceneDispatcher");
    auto& dispatcher = dispatcherObject.AttachComponent<SceneDispatcher>();
    dispatcher.WarningPanel = &warningGroup;
    dispatcher.errorText = &statusText;
    dispatcher.errorScreen = &errorScreen;
    dispatcher.sceneConfigurations = FirstSceneRecords();
    dispatcher.reasonText = &reasonText;
    // The dispatcher is captured by reference, so it must live for as long as the button can be
    // pressed. Both belong to the scene built here.
    back.onPress.Add([&dispatcher] { dispatcher.Back(); });

    scene.CreateGameObject("setConfig").AttachComponent<setConfig>();
}

}  // namespace kestro
