#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "portal/portal_scene_pieces.h"

namespace Portal::ScenePieces {
namespace {

constexpr int kHintFrames = 4;
constexpr int kHintFrameSize = 16;

engine::GameObject& Child(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    return scene.CreateGameObject(name, &parent.transform());
}

template <class Screen>
Screen& AddScreen(engine::Scene& scene, const char* name, engine::GameObject& parent, bool visible) {
    auto& object = Child(scene, name, parent);
    auto& group = object.AddComponent<engine::CanvasGroup>();
    group.alpha = visible ? 1.0f : 0.0f;
    group.interactable = visible;
    group.blocksRaycasts = visible;
    auto& screen = object.AddComponent<Screen>();
    screen.screenCG = &group;
    return screen;
}

engine::Button& AddButton(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    auto& object = Child(scene, name, parent);
    object.AddComponent<engine::Image>();
    return object.AddComponent<engine::Button>();
}

engine::Text& AddText(engine::Scene& scene, const char* name, engine::GameObject& parent, const char* text) {
    auto& label = Child(scene, name, parent).AddComponent<engine::Text>();
    label.text = text;
    return label;
}

ServerLoadImage& ServerImageChild(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    return AddServerImage(Child(scene, name, parent));
}

// The searching animation: an icon that pulses, a step brighter each frame.
std::vector<std::shared_ptr<engine::Texture>> HintFrames() {
    std::vector<std::shared_ptr<engine::Texture>> frames;
    for (int i = 0; i < kHintFrames; ++i) {
        auto frame = std::make_shared<engine::Texture>(kHintFrameSize, kHintFrameSize);
        frame->name = "hint" + std::to_string(i + 1);
        const auto alpha = static_cast<std::uint8_t>(64 * (i + 1) - 1);
        auto& pixels = frame->pixels();
        for (std::size_t p = 0; p < pixels.size(); p += 4) {
            pixels[p] = pixels[p + 1] = pixels[p + 2] = 255;
            pixels[p + 3] = alpha;
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace

ServerLoadImage& AddServerImage(engine::GameObject& object) {
    auto& raw = object.AddComponent<engine::RawImage>();
    auto& widget = object.AddComponent<ServerLoadImage>();
    // Set now, not only when the widget starts: an address set before then shows at once.
    widget.rawImage = &raw;
    widget.offlineMode = false;
    return widget;
}

Ui BuildUi(engine::Scene& scene) {
    Ui ui{};
    auto& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>();

    auto& header = Child(scene, "Header", canvas);
    ui.headline = &ServerImageChild(scene, "Headline", header);
    ui.headerSponsor = &ServerImageChild(scene, "HeaderSponsor", header);
    ui.headerSponsor->gameObject().AddComponent<engine::Button>();
    ui.back = &AddButton(scene, "BackButton", header);

    ui.generatePortal = &AddScreen<GameScreen>(scene, "GeneratePortal", canvas, false);
    auto& generateScreen = ui.generatePortal->gameObject();
    ui.generate = &ServerImageChild(scene, "Generate", generateScreen);
    auto& openButton = AddButton(scene, "OpenPortalButton", generateScreen);
    for (const char* part : {"Base", "Ring", "Press"}) Child(scene, part, openButton.gameObject()).AddComponent<engine::Image>();
    ui.openPortalButton = &openButton.gameObject();

    ui.captureSection = &AddScreen<GameScreen>(scene, "CaptureSection", canvas, false);
    auto& captureScreen = ui.captureSection->gameObject();
    ui.capture = &ServerImageChild(scene, "CaptureButton", captureScreen);
    ui.capture->gameObject().AddComponent<engine::Button>();
    ui.walkThroughText = &AddText(scene, "WalkThroughText", captureScreen, "Walk through the portal").transform();
    auto& bookATour = AddButton(scene, "BookATourButton", captureScreen);
    AddText(scene, "BookATourLabel", bookATour.gameObject(), "Book a tour");
    ui.bookATour = &bookATour.transform();
    bookATour.gameObject().SetActive(false);

    ui.shareScreen = &AddScreen<GameScreen>(scene, "ShareScreen", canvas, false);
    auto& shareScreen = ui.shareScreen->gameObject();
    auto& preview = Child(scene, "ScreenshotImage", shareScreen);
    preview.AddComponent<engine::RawImage>();
    preview.AddComponent<engine::AspectRatioFitter>().aspectMode = engine::AspectMode::FitInParent;
    preview.SetActive(false);
    ui.screenshotImage = &preview.transform();
    ui.shareScreenSponsor = &ServerImageChild(scene, "ShareScreenSponsor", shareScreen);
    ui.shareScreenSponsor->gameObject().AddComponent<engine::Button>();
    ui.save = &AddButton(scene, "SaveButton", shareScreen);
    ui.share = &AddButton(scene, "ShareButton", shareScreen);
    ui.discard = &AddButton(scene, "DiscardButton", shareScreen);

    ui.mediaSavedText = &AddText(scene, "MediaSavedText", canvas, "");
    ui.mediaSavedText->SetAlpha(0.0f);

    ui.hintScreen = &AddScreen<HintScreen>(scene, "HintScreen", canvas, false);
    ui.hintScreen->icon = &Child(scene, "Icon", ui.hintScreen->gameObject()).AddComponent<engine::Image>();
    ui.hintScreen->sprites = HintFrames();

    // The instructions page lies under the splash and is uncovered when the splash fades.
    ui.onboardingScreen = &AddScreen<OnboardingScreen>(scene, "OnboardingScreen", canvas, true);
    auto& onboarding = ui.onboardingScreen->gameObject();
    ui.onboardingScreen->instructions = &ServerImageChild(scene, "Instructions", onboarding);
    ui.instructionsNext = &AddButton(scene, "NextButton", ui.onboardingScreen->instructions->gameObject());
    ui.onboardingScreen->splash = &ServerImageChild(scene, "Splash", onboarding);

    ui.loadingScreen = &AddScreen<LoadingScreen>(scene, "LoadingScreen", canvas, true);
    ui.loadingScreen->loading = &AddText(scene, "LoadingText", ui.loadingScreen->gameObject(), "");
    ui.loadingScreen->internetWarning = &AddText(scene, "InternetWarning", ui.loadingScreen->gameObject(), "");
    ui.loadingScreen->internetWarning->SetAlpha(0.0f);
    return ui;
}

}  // namespace Portal::ScenePieces
