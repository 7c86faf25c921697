/*
 * Chooses the next scene by the launch number in the key-value store and drives its countdown.
 * Start takes the first step, and Update then reads the number again and takes one step per frame.
 * A number without a record brings up the warning panel, and dispatching goes on, so a number
 * written later can still be matched. Escape and the back button share one path that ends in
 * asking the application to quit.
 */
#include "kestro/shell/scene_dispatcher.h"

#include <string>

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/shell/launch_keys.h"

namespace kestro {

namespace {

constexpr const char* kLoading = "Loading...";
constexpr const char* kPermissionMessage =
    "It seems like we don\u2019t have permission to access your camera.Please go to your device settings to "
    "enable camera access to enjoy this experience!";

}  // namespace

void SceneDispatcher::OnEnable() {
    if (errorText) errorText->text = kLoading;
}

void SceneDispatcher::Start() {
    sceneId = LaunchKeys::SceneId();
    for (const auto& record : sceneConfigurations) {
        if (record && record->CheckCameraPermission) {
            checkCameraPermission = true;
            break;
        }
    }
    if (!checkCameraPermission) {
        sceneId = LaunchKeys::SceneId();
        dispatchSceneTo(sceneId);
    }
    sceneId = LaunchKeys::SceneId();
    dispatchSceneTo(sceneId);
}

void SceneDispatcher::Update() {
    if (engine::Engine::Current().input().KeyPressedThisFrame(engine::KeyName::Escape)) {
        Back();
        // Leaves before dispatching, so the frame that asks to quit does not also advance a
        // countdown or request a scene.
        return;
    }
    dispatchSceneTo(LaunchKeys::SceneId());
}

void SceneDispatcher::dispatchSceneTo(int id) {
    for (const auto& record : sceneConfigurations) {
        // Only the first record with the number is stepped. Null entries are skipped, and if two
        // records shared a number the later one would not be reached.
        if (record && record->scene_id == id) {
            record->DispatchSceneTo();
            return;
        }
    }
    if (errorText) errorText->text = kLoading;
    if (WarningPanel) WarningPanel->alpha = 1.0f;
    // Told once for each number, not every frame: the host may still write a known one.
    if (unmatched_ == id) return;
    unmatched_ = id;
    const std::string reason = "no scene for launch number " + std::to_string(id);
    engine::LogWarning(reason);
    if (reasonText) reasonText->text = reason;
}

// Stores the number and loads nothing itself. The next Update reads it back and starts stepping
// the matching record, so that record's remaining delay still applies.
void SceneDispatcher::LoadScene(int sceneID) { LaunchKeys::SetSceneId(sceneID); }

void SceneDispatcher::Back() {
    // The application service may be absent. The cleanup is then skipped, and exitKestro makes the
    // same check before it asks to quit.
    if (auto* app = engine::Platform().application) {
        app->ReleaseUnusedAssets();
        app->CollectGarbage();
    }
    Quit();
}

void SceneDispatcher::Quit() {
    engine::Log("Quitting Kestro");
    exitKestro();
}

void SceneDispatcher::exitKestro() {
    engine::Log("Calling Exit Kestro");
    if (auto* app = engine::Platform().application) app->Quit();
}

void SceneDispatcher::OnPermissionError(bool setActive) {
    if (errorText) errorText->text = kPermissionMessage;
    if (errorScreen) errorScreen->SetActive(setActive);
}

}  // namespace kestro
