#include <string>

#include "platform/engine/ui.h"
#include "program/bottom_nav.h"
#include "program/camera_screen.h"
#include "program/checkpoint_progress_screen.h"
#include "program/hunt_scene_pieces.h"
#include "program/leaderboard_screen.h"

namespace GamedayProgram::HuntScenePieces {
namespace {

engine::Text& Label(engine::Scene& scene, const std::string& name, engine::Transform& parent, std::string text) {
    auto& label = UiObject(scene, name, parent).AddComponent<engine::Text>();
    label.text = std::move(text);
    return label;
}

engine::Button& NavButton(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = UiObject(scene, name, parent);
    object.AddComponent<engine::Image>();
    return object.AddComponent<engine::Button>();
}

void BuildCameraScreen(engine::Scene& scene, engine::Transform& canvas) {
    auto& panel = HiddenPanel(scene, "CameraScreen", canvas);
    auto& screen = panel.AddComponent<CameraScreen>();
    auto& popUp = UiObject(scene, "HintPopUp", panel.transform());
    popUp.AddComponent<engine::Image>();
    screen.hintPopUp = &popUp;
    screen.hintText = &Label(scene, "HintText", popUp.transform(), "");
    screen.hintImage = &UiObject(scene, "HintImage", popUp.transform()).AddComponent<engine::Image>();
    popUp.SetActive(false);
    screen.showHint = &NavButton(scene, "ShowHintButton", panel.transform());

    AddPicker(Label(scene, "LanguageLabel", panel.transform(), "Language").gameObject(), AllAssets::dropdownLabelTxt);
    AddPicker(ImageWidget(scene, "TapToActivate", panel.transform()).gameObject(), AllAssets::tapToActivate);
    AddPicker(ImageWidget(scene, "Watermark", panel.transform()).gameObject(), AllAssets::watermark);
}

void BuildProgressScreen(engine::Scene& scene, engine::Transform& canvas) {
    auto& panel = HiddenPanel(scene, "CheckpointProgressScreen", canvas);
    auto& screen = panel.AddComponent<CheckpointProgressScreen>();
    auto& row = UiObject(scene, "Icons", panel.transform());
    for (int i = 0; i < CheckpointProgressScreen::kIconSlots; ++i) {
        auto& icon = UiObject(scene, "Icon" + std::to_string(i), row.transform());
        screen.icons.push_back(&icon.AddComponent<engine::RawImage>());
        auto& foundMark = UiObject(scene, "FoundMark", icon.transform());
        foundMark.AddComponent<engine::Image>();
        foundMark.SetActive(false);
    }
    screen.label = &Label(scene, "ProgressLabel", panel.transform(), "");
    auto& bar = UiObject(scene, "ProgressBar", panel.transform()).AddComponent<engine::Image>();
    bar.type = engine::ImageType::Filled;
    bar.fillAmount = 0.0f;
    screen.progressBar = &bar;
}

void BuildBottomNav(engine::Scene& scene, engine::Transform& canvas) {
    auto& bar = UiObject(scene, "BottomNav", canvas);
    auto& leaderboard = NavButton(scene, "LeaderboardButton", bar.transform());
    auto& camera = NavButton(scene, "CameraButton", bar.transform());
    auto& checkpoints = NavButton(scene, "CheckpointsButton", bar.transform());
    AddPicker(ImageWidget(scene, "CameraButtonArt", camera.transform()).gameObject(), AllAssets::btnCamera);
    auto& nav = bar.AddComponent<BottomNav>();
    nav.leaderboard = &leaderboard;
    nav.camera = &camera;
    nav.checkpoints = &checkpoints;
    nav.cameraImage = camera.GetComponent<engine::Image>();
    nav.checkpointsImage = checkpoints.GetComponent<engine::Image>();
}

}  // namespace

void BuildHuntScreens(engine::Scene& scene, engine::Transform& canvas) {
    BuildCameraScreen(scene, canvas);
    BuildProgressScreen(scene, canvas);
    HiddenPanel(scene, "LeaderboardScreen", canvas).AddComponent<LeaderboardScreen>();
    BuildBottomNav(scene, canvas);
}

}  // namespace GamedayProgram::HuntScenePieces
