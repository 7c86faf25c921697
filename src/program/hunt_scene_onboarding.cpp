#include <string>
#include <utility>

#include "kestro/platform/engine/ui.h"
#include "kestro/program/hunt_scene_pieces.h"

namespace kestro::GamedayProgram::HuntScenePieces {
namespace {

constexpr int kTextSize = 48;
constexpr int kWarningSize = 40;

engine::Text& FadedText(engine::Scene& scene, const std::string& name, engine::Transform& parent, std::string text) {
    auto& label = Label(scene, name, parent, std::move(text), kWarningSize);
    label.SetAlpha(0.0f);
    return label;
}

}  // namespace

// Covers the camera view from the first frame, over everything else of the hunt: the loading
// panel over the splash, the splash over the instructions and their Next control at the
// bottom, all on a dark backdrop until Next.
Onboarding& BuildOnboarding(engine::Scene& scene, engine::Transform& canvas) {
    auto& root = UiObject(scene, "Onboarding", canvas);
    root.AttachComponent<engine::Image>().color = {kPanelShade.r, kPanelShade.g, kPanelShade.b, 1.0f};
    root.AttachComponent<engine::CanvasGroup>();
    auto& screen = root.AttachComponent<Onboarding>();

    screen.instructions = &ImageWidget(scene, "Instructions", root.transform());
    auto& next = UiObject(scene, "NextButton", root.transform());
    engine::PlaceAt(next, {0.5f, 0.0f}, {0.0f, 120.0f}, {480.0f, 150.0f});
    next.AttachComponent<engine::Image>().color = kButtonShade;
    Label(scene, "Label", next.transform(), "Next", kTextSize);
    next.AttachComponent<engine::Button>().onPress.Add([&screen] { screen.OnClickNext(); });
    screen.splash = &ImageWidget(scene, "Splash", root.transform());

    auto& loading = UiObject(scene, "Loading", root.transform());
    // Only a backdrop: once it has faded it must not hold back a touch meant for Next.
    auto& loadingBackdrop = loading.AttachComponent<engine::Image>();
    loadingBackdrop.color = {kPanelShade.r, kPanelShade.g, kPanelShade.b, 1.0f};
    loadingBackdrop.takesPointer = false;
    screen.loadingCg = &loading.AttachComponent<engine::CanvasGroup>();
    auto& track = UiObject(scene, "LoadingTrack", loading.transform());
    engine::PlaceAt(track, {0.5f, 0.5f}, {0.0f, -120.0f}, {700.0f, 28.0f});
    track.AttachComponent<engine::Image>().color = kButtonShade;
    auto& indicator = UiObject(scene, "LoadingIndicator", track.transform()).AttachComponent<engine::Image>();
    indicator.color = {0.95f, 0.75f, 0.2f, 1.0f};
    indicator.type = engine::ImageType::Filled;
    indicator.fillAmount = 0.0f;
    screen.loadingIndicator = &indicator;
    auto& loadingText = Label(scene, "LoadingText", loading.transform(), "Loading...", kTextSize);
    engine::PlaceAt(loadingText.gameObject(), {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 120.0f});
    AddPicker(loadingText.gameObject(), AllAssets::loadingTxt);
    // Inside the loading panel: once loading is over the warning has nothing left to warn about.
    screen.warningMessage = &FadedText(scene, "WarningMessage", loading.transform(),
                                       "Slow or no internet connection. Please, check your internet settings.");
    engine::PlaceAt(screen.warningMessage->gameObject(), {0.5f, 0.0f}, {0.0f, 300.0f}, {900.0f, 200.0f});
    AddPicker(screen.warningMessage->gameObject(), AllAssets::internetWarningTxt);
    screen.ssoWarningMessage = &FadedText(scene, "SSOWarningMessage", root.transform(), "");
    engine::PlaceAt(screen.ssoWarningMessage->gameObject(), {0.5f, 1.0f}, {0.0f, -120.0f}, {900.0f, 200.0f});
    screen.ssoWarningMessage->outlineColor = kTextOutline;
    return screen;
}

}  // namespace kestro::GamedayProgram::HuntScenePieces
