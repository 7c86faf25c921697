/*
 * Lays out the hunt's camera, progress and leaderboard screens and the navigation strip beneath
 * them, and wires them to one HuntNavigation. BuildHuntScreens creates that component first and
 * passes it to each builder, which stores pointers to the parts it made there or in its own screen
 * component. The three screens start hidden and end where the strip begins, so neither covers the
 * other. Nothing here reacts to a press or fills in live data; the components holding the pointers
 * are left to do that.
 */
#include <string>

#include "kestro/platform/engine/ui.h"
#include "kestro/program/bottom_nav.h"
#include "kestro/program/camera_screen.h"
#include "kestro/program/checkpoint_progress_screen.h"
#include "kestro/program/hunt_navigation.h"
#include "kestro/program/hunt_scene_pieces.h"
#include "kestro/program/leaderboard_screen.h"

namespace kestro::GamedayProgram::HuntScenePieces {
namespace {

constexpr int kIconColumns = 4;
constexpr float kIconSize = 180.0f;
constexpr float kIconGap = 40.0f;
constexpr int kTextSize = 44;
constexpr int kTitleSize = 56;

// The image goes on the button's own object, not on a child; BuildBottomNav relies on that when it
// looks the images up again.
engine::Button& ShadedButton(engine::Scene& scene, const std::string& name, engine::Transform& parent) {
    auto& object = UiObject(scene, name, parent);
    object.AttachComponent<engine::Image>().color = kButtonShade;
    return object.AttachComponent<engine::Button>();
}

// A full-screen panel above the navigation strip, with a dark backdrop.
engine::GameObject& ScreenPanel(engine::Scene& scene, const std::string& name, engine::Transform& canvas) {
    auto& panel = HiddenPanel(scene, name, canvas);
    // Replaces the full stretch from UiObject: the lower inset of kNavHeight lifts the bottom edge
    // to the top of the strip, so offsets from a panel's bottom count from there and not from the
    // screen's edge.
    engine::StretchBetween(panel, glm::vec2(0.0f), glm::vec2(1.0f), {0.0f, kNavHeight}, glm::vec2(0.0f));
    return panel;
}

// Kept apart from ScreenPanel because the camera screen must go without it: a shade there would
// darken the camera view.
void Backdrop(engine::GameObject& panel) { panel.AttachComponent<engine::Image>().color = kPanelShade; }

// Over the camera view: the hint pop-up in the middle, its button at the top right, the
// language label at the top left, the tap prompt and the watermark just above the strip.
void BuildCameraScreen(engine::Scene& scene, engine::Transform& canvas, HuntNavigation& navigation) {
    auto& panel = ScreenPanel(scene, "CameraScreen", canvas);
    auto& screen = panel.AttachComponent<CameraScreen>();
    navigation.cameraScreen = &screen;
    auto& popUp = UiObject(scene, "HintPopUp", panel.transform());
    engine::PlaceAt(popUp, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 400.0f});
    popUp.AttachComponent<engine::Image>().color = kPanelShade;
    screen.hintPopUp = &popUp;
    screen.hintImage = &UiObject(scene, "HintImage", popUp.transform()).AttachComponent<engine::Image>();
    // The picture's area is the upper 70 percent of the pop-up less 40 on each side: of 400 in
    // height, 120 to 400 becomes 160 to 360, which leaves 200.
    engine::StretchBetween(screen.hintImage->gameObject(), {0.0f, 0.3f}, {1.0f, 1.0f}, glm::vec2(40.0f),
                           glm::vec2(40.0f));
    screen.hintImage->keepAspect = true;
    // Nothing gives it a picture: an empty white box would stand over the camera view.
    screen.hintImage->gameObject().SetActive(false);
    // The text has the whole pop-up less its margins, 820 by 320, and so shares the picture's
    // area. That works while the picture stays inactive.
    screen.hintText = &Label(scene, "HintText", popUp.transform(), "", kTextSize);
    engine::StretchBetween(screen.hintText->gameObject(), {0.0f, 0.0f}, {1.0f, 1.0f}, glm::vec2(40.0f),
                           glm::vec2(40.0f));
    popUp.SetActive(false);
    screen.showHint = &ShadedButton(scene, "ShowHintButton", panel.transform());
    engine::PlaceAt(screen.showHint->gameObject(), {1.0f, 1.0f}, {-32.0f, -32.0f}, {140.0f, 140.0f});
    Label(scene, "Label", screen.showHint->transform(), "?", kTitleSize);

    auto& language = Label(scene, "LanguageLabel", panel.transform(), "Language", kTextSize);
    // Right of the scene's Back control.
    engine::PlaceAt(language.gameObject(), {0.0f, 1.0f}, {200.0f, -32.0f}, {400.0f, 140.0f});
    language.outlineColor = kTextOutline;
    AddPicker(language.gameObject(), AllAssets::dropdownLabelTxt);
    auto& tap = ImageWidget(scene, "TapToActivate", panel.transform()).gameObject();
    engine::PlaceAt(tap, {0.5f, 0.0f}, {0.0f, 40.0f}, {700.0f, 160.0f});
    AddPicker(tap, AllAssets::tapToActivate);
    auto& watermark = ImageWidget(scene, "Watermark", panel.transform()).gameObject();
    // The offset of 220 clears the tap prompt, whose top is at 40 + 160 = 200. On the 1080 wide
    // reference the two overlap sideways: the prompt spans 190 to 890, the watermark 808 to 1048.
    engine::PlaceAt(watermark, {1.0f, 0.0f}, {-32.0f, 220.0f}, {240.0f, 120.0f});
    AddPicker(watermark, AllAssets::watermark);
}

// The checkpoint icons in rows of four under the label, the bar below them.
void BuildProgressScreen(engine::Scene& scene, engine::Transform& canvas, HuntNavigation& navigation) {
    auto& panel = ScreenPanel(scene, "CheckpointProgressScreen", canvas);
    Backdrop(panel);
    auto& screen = panel.AttachComponent<CheckpointProgressScreen>();
    navigation.progressScreen = &screen;
    screen.label = &Label(scene, "ProgressLabel", panel.transform(), "", kTitleSize);
    engine::PlaceAt(screen.label->gameObject(), {0.5f, 1.0f}, {0.0f, -80.0f}, {960.0f, 140.0f});
    auto& row = UiObject(scene, "Icons", panel.transform());
    // Integer division rounded up, so a last row that is only partly filled still counts: 9 slots
    // would give (9 + 3) / 4 = 3 rows, 8 slots (8 + 3) / 4 = 2.
    const int rows = (CheckpointProgressScreen::kIconSlots + kIconColumns - 1) / kIconColumns;
    const float step = kIconSize + kIconGap;
    // Each cell is an icon plus one gap, 220, which makes the grid 4 * 220 = 880 wide and leaves
    // half a gap at its outer edges.
    engine::PlaceAt(row, {0.5f, 1.0f}, {0.0f, -260.0f}, {kIconColumns * step, rows * step});
    for (int i = 0; i < CheckpointProgressScreen::kIconSlots; ++i) {
        auto& icon = UiObject(scene, "Icon" + std::to_string(i), row.transform());
        const glm::vec2 cell{static_cast<float>(i % kIconColumns), static_cast<float>(i / kIconColumns)};
        // Slots fill row by row from the top left. Slot 5 is column 5 % 4 = 1, row 5 / 4 = 1, so
        // it sits at x = 20 + 220 = 240 and y = -20 - 220 = -240; y is negative because it is
        // measured down from the top edge.
        engine::PlaceAt(icon, {0.0f, 1.0f}, {kIconGap * 0.5f + cell.x * step, -kIconGap * 0.5f - cell.y * step},
                        glm::vec2(kIconSize));
        // Pushed in slot order, so icons[i] is the object named "Icon" followed by i.
        screen.icons.push_back(&icon.AttachComponent<engine::RawImage>());
        // A child of its icon, inactive until the checkpoint counts as found. The screen gets no
        // pointer to it here, so it can be reached only through the icon, and its name and place
        // under the icon matter.
        auto& foundMark = UiObject(scene, "FoundMark", icon.transform());
        engine::PlaceAt(foundMark, {1.0f, 0.0f}, {0.0f, 0.0f}, glm::vec2(kIconSize * 0.35f));
        foundMark.AttachComponent<engine::Image>().color = {0.2f, 0.8f, 0.3f, 1.0f};
        foundMark.SetActive(false);
    }
    auto& track = UiObject(scene, "ProgressTrack", panel.transform());
    engine::PlaceAt(track, {0.5f, 0.0f}, {0.0f, 120.0f}, {900.0f, 48.0f});
    track.AttachComponent<engine::Image>().color = kButtonShade;
    auto& bar = UiObject(scene, "ProgressBar", track.transform()).AttachComponent<engine::Image>();
    bar.color = {0.95f, 0.75f, 0.2f, 1.0f};
    bar.type = engine::ImageType::Filled;
    // Starts empty; the screen drives the bar through the fill amount and leaves its rectangle
    // alone.
    bar.fillAmount = 0.0f;
    screen.progressBar = &bar;
}

// The title at the top, the players' names one a line below it.
void BuildLeaderboardScreen(engine::Scene& scene, engine::Transform& canvas, HuntNavigation& navigation) {
    auto& panel = ScreenPanel(scene, "LeaderboardScreen", canvas);
    Backdrop(panel);
    navigation.leaderboardScreen = &panel.AttachComponent<LeaderboardScreen>();
    auto& title = Label(scene, "Title", panel.transform(), "Leaderboard", kTitleSize);
    engine::PlaceAt(title.gameObject(), {0.5f, 1.0f}, {0.0f, -80.0f}, {960.0f, 140.0f});
    navigation.leaderboardRows = &Label(scene, "PlayerRows", panel.transform(), "", kTextSize);
    // The upper inset of 240 keeps the names clear of the title, whose offset and height take up
    // 80 + 140 = 220.
    engine::StretchBetween(navigation.leaderboardRows->gameObject(), {0.0f, 0.0f}, {1.0f, 1.0f}, {60.0f, 60.0f},
                           {60.0f, 240.0f});
}

// Three equal buttons side by side across the bottom of the screen.
void BuildBottomNav(engine::Scene& scene, engine::Transform& canvas, HuntNavigation& navigation) {
    auto& bar = UiObject(scene, "BottomNav", canvas);
    // Both anchors lie on the bottom edge, which alone would give a strip of no height. The
    // negative upper inset pushes the top edge up by kNavHeight, the same amount ScreenPanel
    // leaves free.
    engine::StretchBetween(bar, {0.0f, 0.0f}, {1.0f, 0.0f}, glm::vec2(0.0f), {0.0f, -kNavHeight});
    bar.AttachComponent<engine::Image>().color = kPanelShade;
    const char* const labels[] = {"Leaderboard", "Camera", "Checkpoints"};
    const char* const names[] = {"LeaderboardButton", "CameraButton", "CheckpointsButton"};
    // Filled in the order of labels and names. The fixed indices below depend on it: 0 is the
    // leaderboard, 1 the camera, 2 the checkpoints.
    engine::Button* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = &ShadedButton(scene, names[i], bar.transform());
        // Dividing by 3.0f keeps the fractions; integer division would collapse the anchors to 0
        // or 1. Button 1 runs from one third to two thirds of the width, less 12 on each side.
        engine::StretchBetween(buttons[i]->gameObject(), {i / 3.0f, 0.0f}, {(i + 1) / 3.0f, 1.0f}, glm::vec2(12.0f),
                               glm::vec2(12.0f));
        auto& label = Label(scene, "Label", buttons[i]->transform(), labels[i], kTextSize - 4);
        engine::StretchBetween(label.gameObject(), {0.0f, 0.0f}, {1.0f, 0.45f});
    }
    auto& art = ImageWidget(scene, "CameraButtonArt", buttons[1]->transform()).gameObject();
    // Starts at 0.45 of the button's height, exactly where the label's area ends, so art and
    // caption do not overlap.
    engine::StretchBetween(art, {0.3f, 0.45f}, {0.7f, 0.95f});
    AddPicker(art, AllAssets::btnCamera);
    auto& nav = bar.AttachComponent<BottomNav>();
    nav.leaderboard = buttons[0];
    nav.camera = buttons[1];
    nav.checkpoints = buttons[2];
    nav.cameraImage = buttons[1]->FindComponent<engine::Image>();
    nav.checkpointsImage = buttons[2]->FindComponent<engine::Image>();
    navigation.nav = &nav;
}

}  // namespace

HuntNavigation& BuildHuntScreens(engine::Scene& scene, engine::Transform& canvas) {
    // Must exist before the builders run, since each of them writes its pointers into it.
    auto& navigation = scene.CreateGameObject("HuntNavigation").AttachComponent<HuntNavigation>();
    BuildCameraScreen(scene, canvas, navigation);
    BuildProgressScreen(scene, canvas, navigation);
    BuildLeaderboardScreen(scene, canvas, navigation);
    BuildBottomNav(scene, canvas, navigation);
    return navigation;
}

}  // namespace kestro::GamedayProgram::HuntScenePieces
