/*
 * Builds the portal's canvas with its header, screens, texts and buttons, and returns pointers to
 * those that the scene builder wires up. AddScreen, AddButton, AddText and AddServerImage each fit
 * out one object, and BuildUi calls them and places the results. Order of creation matters,
 * because a later child of the same parent lies over an earlier one: the loading screen covers the
 * onboarding screen, which covers the others, and the back button tops them all. Screens that
 * start hidden are made transparent and deaf to input, not inactive.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/platform/engine/worker_pool.h"
#include "kestro/portal/portal_scene_pieces.h"
#include "kestro/portal/surface_hint_frames.h"

namespace kestro::Portal::ScenePieces {
namespace {

engine::GameObject& Child(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    return scene.CreateGameObject(name, &parent.transform());
}

// One flag sets the opacity and both input switches together. With the opacity alone at zero, a
// hidden screen could still take presses meant for a screen beneath it. Screen must be a component
// type with a screenCG pointer, which is linked to the group made here.
template <class Screen>
Screen& AddScreen(engine::Scene& scene, const char* name, engine::GameObject& parent, bool visible) {
    auto& object = Child(scene, name, parent);
    auto& group = object.AttachComponent<engine::CanvasGroup>();
    group.alpha = visible ? 1.0f : 0.0f;
    group.interactable = visible;
    group.catchesPointer = visible;
    auto& screen = object.AttachComponent<Screen>();
    screen.screenCG = &group;
    return screen;
}

// The Image goes on with the Button because Label and BuildUi look it up to tint the button,
// without a check for null.
engine::Button& AddButton(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    auto& object = Child(scene, name, parent);
    object.AttachComponent<engine::Image>();
    return object.AttachComponent<engine::Button>();
}

engine::Text& AddText(engine::Scene& scene, const char* name, engine::GameObject& parent, const char* text) {
    auto& label = Child(scene, name, parent).AttachComponent<engine::Text>();
    label.text = text;
    return label;
}

ServerLoadImage& ServerImageChild(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    return AddServerImage(Child(scene, name, parent));
}

constexpr glm::vec4 kButtonShade{0.08f, 0.08f, 0.12f, 0.8f};
constexpr glm::vec4 kTextOutline{0.0f, 0.0f, 0.0f, 0.85f};

// Tints the button as well as adding its text, so it fits only objects that carry an Image, such
// as those from AddButton.
engine::Text& Label(engine::Scene& scene, engine::GameObject& button, const char* text) {
    button.FindComponent<engine::Image>()->color = kButtonShade;
    engine::Text& label = AddText(scene, "Label", button, text);
    label.fontSize = 40;
    return label;
}

// Texts that lie over the camera view or the dome keep an outline so any picture leaves them
// readable.
engine::Text& OverPicture(engine::Text& text, int fontSize) {
    text.fontSize = fontSize;
    text.outlineColor = kTextOutline;
    return text;
}

}  // namespace

ServerLoadImage& AddServerImage(engine::GameObject& object) {
    auto& raw = object.AttachComponent<engine::RawImage>();
    raw.keepAspect = true;
    auto& widget = object.AttachComponent<ServerLoadImage>();
    // Set now, not only when the widget starts: an address set before then shows at once.
    widget.rawImage = &raw;
    widget.offlineMode = false;
    return widget;
}

Ui BuildUi(engine::Scene& scene) {
    // Starts with every pointer null, so a field left out below reads as null rather than as
    // garbage.
    Ui ui{};
    auto& canvas = scene.CreateGameObject("Canvas");
    canvas.AttachComponent<engine::Canvas>();
    canvas.AttachComponent<engine::CanvasScaling>();

    // Laid out on the 1080x1920 reference; each control keeps to the edge it belongs to.
    auto& header = Child(scene, "Header", canvas);
    // Both anchors lie on the top edge, so the band spans the full width whatever the screen size,
    // and the offsets make it 170 units high.
    engine::StretchBetween(header, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -170.0f}, {0.0f, 0.0f});
    ui.headline = &ServerImageChild(scene, "Headline", header);
    engine::PlaceAt(ui.headline->gameObject(), {0.5f, 0.5f}, {0.0f, 0.0f}, {540.0f, 120.0f});
    ui.headerSponsor = &ServerImageChild(scene, "HeaderSponsor", header);
    ui.headerSponsor->gameObject().AttachComponent<engine::Button>();
    engine::PlaceAt(ui.headerSponsor->gameObject(), {1.0f, 0.5f}, {-24.0f, 0.0f}, {240.0f, 90.0f});

    ui.generatePortal = &AddScreen<GameScreen>(scene, "GeneratePortal", canvas, false);
    auto& generateScreen = ui.generatePortal->gameObject();
    ui.generate = &ServerImageChild(scene, "Generate", generateScreen);
    engine::PlaceAt(ui.generate->gameObject(), {0.5f, 0.5f}, {0.0f, 150.0f}, {640.0f, 640.0f});
    auto& openButton = AddButton(scene, "OpenPortalButton", generateScreen);
    engine::PlaceAt(openButton.gameObject(), {0.5f, 0.0f}, {0.0f, 220.0f}, {520.0f, 150.0f});
    // Alpha 0 leaves the three layers unseen at first. They are made before the label, so it lies
    // over them once they get a visible colour.
    for (const char* part : {"Base", "Ring", "Press"}) {
        auto& piece = Child(scene, part, openButton.gameObject());
        piece.AttachComponent<engine::Image>().color = {1.0f, 1.0f, 1.0f, 0.0f};
    }
    Label(scene, openButton.gameObject(), "Open the portal");
    ui.openPortalButton = &openButton.gameObject();

    ui.captureSection = &AddScreen<GameScreen>(scene, "CaptureSection", canvas, false);
    auto& captureScreen = ui.captureSection->gameObject();
    ui.capture = &ServerImageChild(scene, "CaptureButton", captureScreen);
    ui.capture->gameObject().AttachComponent<engine::Button>();
    engine::PlaceAt(ui.capture->gameObject(), {0.5f, 0.0f}, {0.0f, 120.0f}, {180.0f, 180.0f});
    // The text is placed at height 360 and the tour button at 340, nearly the same spot, so
    // showing both would make them overlap. The text starts active and the button inactive.
    auto& walkThrough = OverPicture(AddText(scene, "WalkThroughText", captureScreen, "Walk through the portal"), 48);
    engine::PlaceAt(walkThrough.gameObject(), {0.5f, 0.0f}, {0.0f, 360.0f}, {900.0f, 80.0f});
    ui.walkThroughText = &walkThrough.transform();
    auto& bookATour = AddButton(scene, "BookATourButton", captureScreen);
    engine::PlaceAt(bookATour.gameObject(), {0.5f, 0.0f}, {0.0f, 340.0f}, {460.0f, 110.0f});
    bookATour.FindComponent<engine::Image>()->color = kButtonShade;
    AddText(scene, "BookATourLabel", bookATour.gameObject(), "Book a tour").fontSize = 40;
    ui.bookATour = &bookATour.transform();
    bookATour.gameObject().SetActive(false);

    ui.shareScreen = &AddScreen<GameScreen>(scene, "ShareScreen", canvas, false);
    auto& shareScreen = ui.shareScreen->gameObject();
    auto& preview = Child(scene, "ScreenshotImage", shareScreen);
    preview.AttachComponent<engine::RawImage>();
    preview.AttachComponent<engine::AspectKeeper>().aspectMode = engine::AspectRule::FitInParent;
    engine::StretchBetween(preview, {0.1f, 0.2f}, {0.9f, 0.88f});
    preview.SetActive(false);
    ui.screenshotImage = &preview.transform();
    ui.shareScreenSponsor = &ServerImageChild(scene, "ShareScreenSponsor", shareScreen);
    ui.shareScreenSponsor->gameObject().AttachComponent<engine::Button>();
    engine::PlaceAt(ui.shareScreenSponsor->gameObject(), {1.0f, 1.0f}, {-24.0f, -190.0f}, {240.0f, 90.0f});
    ui.save = &AddButton(scene, "SaveButton", shareScreen);
    ui.share = &AddButton(scene, "ShareButton", shareScreen);
    ui.discard = &AddButton(scene, "DiscardButton", shareScreen);
    const engine::Button* actions[] = {ui.save, ui.share, ui.discard};
    // The row is centred by (i - 1) * 320, which gives -320, 0 and 320. With a width of 280,
    // neighbours stand 40 apart and the row takes 920 of the reference's 1080.
    for (int i = 0; i < 3; ++i)
        engine::PlaceAt(actions[i]->gameObject(), {0.5f, 0.0f}, {(i - 1) * 320.0f, 140.0f}, {280.0f, 110.0f});
    ui.saveLabel = &Label(scene, ui.save->gameObject(), "Save");
    Label(scene, ui.share->gameObject(), "Share");
    Label(scene, ui.discard->gameObject(), "Discard");

    // Above the middle, clear of the header, the share screen's sponsor and the capture controls.
    ui.mediaSavedText = &OverPicture(AddText(scene, "MediaSavedText", canvas, ""), 48);
    engine::PlaceAt(ui.mediaSavedText->gameObject(), {0.5f, 0.5f}, {0.0f, 360.0f}, {900.0f, 120.0f});
    // The text hangs on the canvas rather than on a screen, so no screen's opacity hides it; its
    // own alpha keeps it unseen at first.
    ui.mediaSavedText->SetAlpha(0.0f);

    ui.hintScreen = &AddScreen<HintScreen>(scene, "HintScreen", canvas, false);
    ui.hintScreen->icon = &Child(scene, "Icon", ui.hintScreen->gameObject()).AttachComponent<engine::Image>();
    engine::PlaceAt(ui.hintScreen->icon->gameObject(), {0.5f, 0.5f}, {0.0f, 60.0f}, {460.0f, 460.0f});
    // Painting them takes longer than a frame: the screen shows them once painted.
    ui.hintScreen->paintedSprites = engine::StartWorkerJob(&SurfaceHintFrames);
    auto& hint = OverPicture(AddText(scene, "HintText", ui.hintScreen->gameObject(), "Point your phone at the floor"),
                             48);
    engine::PlaceAt(hint.gameObject(), {0.5f, 0.5f}, {0.0f, -250.0f}, {900.0f, 120.0f});

    // The instructions page lies under the splash and is uncovered when the splash fades.
    ui.onboardingScreen = &AddScreen<OnboardingScreen>(scene, "OnboardingScreen", canvas, true);
    auto& onboarding = ui.onboardingScreen->gameObject();
    ui.onboardingScreen->instructions = &ServerImageChild(scene, "Instructions", onboarding);
    // A child of the instructions, not of the screen, so the splash made after them covers the
    // button too.
    ui.instructionsNext = &AddButton(scene, "NextButton", ui.onboardingScreen->instructions->gameObject());
    engine::PlaceAt(ui.instructionsNext->gameObject(), {0.5f, 0.0f}, {0.0f, 160.0f}, {400.0f, 120.0f});
    Label(scene, ui.instructionsNext->gameObject(), "Next");
    ui.onboardingScreen->splash = &ServerImageChild(scene, "Splash", onboarding);
    // The loop can go through rawImage at once, because AddServerImage links it during creation
    // and does not leave that to the widget's start.
    for (ServerLoadImage* page : {ui.onboardingScreen->instructions, ui.onboardingScreen->splash})
        page->rawImage->cropToFill = true;

    ui.loadingScreen = &AddScreen<LoadingScreen>(scene, "LoadingScreen", canvas, true);
    // Fully opaque, so the onboarding screen, which is visible from the start as well, does not
    // show through while loading.
    ui.loadingScreen->gameObject().AttachComponent<engine::Image>().color = {0.05f, 0.05f, 0.08f, 1.0f};
    ui.loadingScreen->loading = &AddText(scene, "LoadingText", ui.loadingScreen->gameObject(), "");
    engine::PlaceAt(ui.loadingScreen->loading->gameObject(), {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 90.0f});
    ui.loadingScreen->internetWarning = &AddText(scene, "InternetWarning", ui.loadingScreen->gameObject(), "");
    ui.loadingScreen->internetWarning->fontSize = 40;
    engine::PlaceAt(ui.loadingScreen->internetWarning->gameObject(), {0.5f, 0.0f}, {0.0f, 300.0f}, {900.0f, 160.0f});
    // Both the text and the alpha have to be set before the warning can be seen.
    ui.loadingScreen->internetWarning->SetAlpha(0.0f);

    // Last, so that it lies over every screen: a way out while loading and under the splash too.
    ui.back = &AddButton(scene, "BackButton", canvas);
    // With the canvas as its parent, the button belongs to no screen's group, so hiding a screen
    // neither fades nor disables it.
    engine::PlaceAt(ui.back->gameObject(), {0.0f, 1.0f}, {24.0f, -40.0f}, {150.0f, 90.0f});
    Label(scene, ui.back->gameObject(), "Back");
    return ui;
}

}  // namespace kestro::Portal::ScenePieces
