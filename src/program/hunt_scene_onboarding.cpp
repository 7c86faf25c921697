#include <string>
#include <utility>

#include "platform/engine/ui.h"
#include "program/hunt_scene_pieces.h"

namespace GamedayProgram::HuntScenePieces {
namespace {

engine::Text& FadedText(engine::Scene& scene, const std::string& name, engine::Transform& parent, std::string text) {
    auto& label = UiObject(scene, name, parent).AddComponent<engine::Text>();
    label.text = std::move(text);
    label.SetAlpha(0.0f);
    return label;
}

}  // namespace

// Covers the camera view from the first frame: the loading panel over the splash, the splash
// over the instructions and their Next control.
Onboarding& BuildOnboarding(engine::Scene& scene, engine::Transform& canvas) {
    auto& root = UiObject(scene, "Onboarding", canvas);
    root.AddComponent<engine::CanvasGroup>();
    auto& screen = root.AddComponent<Onboarding>();

    screen.instructions = &ImageWidget(scene, "Instructions", root.transform());
    auto& next = UiObject(scene, "NextButton", root.transform());
    next.AddComponent<engine::Image>();
    next.AddComponent<engine::Button>().onClick.Add([&screen] { screen.OnClickNext(); });
    screen.splash = &ImageWidget(scene, "Splash", root.transform());

    auto& loading = UiObject(scene, "Loading", root.transform());
    loading.AddComponent<engine::Image>();
    screen.loadingCg = &loading.AddComponent<engine::CanvasGroup>();
    auto& indicator = UiObject(scene, "LoadingIndicator", loading.transform()).AddComponent<engine::Image>();
    indicator.type = engine::ImageType::Filled;
    indicator.fillAmount = 0.0f;
    screen.loadingIndicator = &indicator;
    auto& loadingText = UiObject(scene, "LoadingText", loading.transform()).AddComponent<engine::Text>();
    loadingText.text = "Loading...";
    AddPicker(loadingText.gameObject(), AllAssets::loadingTxt);
    // Inside the loading panel: once loading is over the warning has nothing left to warn about.
    screen.warningMessage = &FadedText(scene, "WarningMessage", loading.transform(),
                                       "Slow or no internet connection. Please, check your internet settings.");
    AddPicker(screen.warningMessage->gameObject(), AllAssets::internetWarningTxt);
    screen.ssoWarningMessage = &FadedText(scene, "SSOWarningMessage", root.transform(), "");
    return screen;
}

}  // namespace GamedayProgram::HuntScenePieces
