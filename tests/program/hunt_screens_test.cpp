/*
 * Exercises the scene's screens directly through their components: the checkpoint progress grid,
 * the hint pop-up and the bottom navigation. Each test starts the scene, calls a screen's methods
 * or presses its buttons, and reads back the widgets or the callbacks that were reported. Only the
 * hint test serves feeds, since its text comes from the checkpoints.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hunt_fixture.h"
#include "kestro/program/bottom_nav.h"
#include "kestro/program/camera_screen.h"
#include "kestro/program/checkpoint_progress_screen.h"

namespace kestro::test {

namespace {

using kestro::test::HuntTest;

std::shared_ptr<engine::Texture> Icon(const char* name) {
    auto texture = std::make_shared<engine::Texture>(2, 2);
    texture->name = name;
    return texture;
}

// Relies on the found mark being the icon's first child in the scene.
bool FoundMarkOn(const engine::RawImage* icon) { return icon->transform().GetChild(0)->gameObject().activeFlag(); }

class HuntScreensTest : public HuntTest {
protected:
    CheckpointProgressScreen& progress() const { return Get<CheckpointProgressScreen>("CheckpointProgressScreen"); }
};

TEST_F(HuntScreensTest, TheProgressScreenShowsTheUnlockedIconsOverTheLockedOnes) {
    Start();
    auto& screen = progress();
    ASSERT_EQ(screen.icons.size(), 12u);
    const auto locked = Icon("L");
    const auto a = Icon("A");
    const auto b = Icon("B");
    const CheckpointProgressModel model{"2/5", {a, b}, locked};
    screen.SetModel(&model);

    EXPECT_EQ(screen.label->text, "2/5");
    EXPECT_EQ(screen.icons[0]->texture, a);
    EXPECT_EQ(screen.icons[1]->texture, b);
    EXPECT_TRUE(FoundMarkOn(screen.icons[0]));
    EXPECT_TRUE(FoundMarkOn(screen.icons[1]));
    for (std::size_t i = 2; i < 12; ++i) {
        EXPECT_EQ(screen.icons[i]->texture, locked) << "slot " << i;
        EXPECT_FALSE(FoundMarkOn(screen.icons[i])) << "slot " << i;
    }
    // The bar counts filled slots out of the twelve on screen and does not follow the label, which
    // says 2/5.
    EXPECT_FLOAT_EQ(screen.progressBar->fillAmount, 2.0f / 12.0f);

    // A null model is ignored, and the screen keeps what it showed before.
    screen.SetModel(nullptr);
    EXPECT_EQ(screen.label->text, "2/5");
    EXPECT_EQ(screen.icons[0]->texture, a);
}

TEST_F(HuntScreensTest, MoreUnlockedIconsThanSlotsFillEverySlotAndTheWholeBar) {
    Start();
    auto& screen = progress();
    // Fourteen icons meet twelve slots: the first twelve are shown in order, the last two have no
    // place, and the bar stops at 1 instead of going to 14/12.
    CheckpointProgressModel model{"14/15", {}, Icon("L")};
    for (int i = 0; i < 14; ++i) model.UnlockedIcons.push_back(Icon("U"));
    screen.SetModel(&model);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(screen.icons[i]->texture, model.UnlockedIcons[i]);
    EXPECT_FLOAT_EQ(screen.progressBar->fillAmount, 1.0f);
}

TEST_F(HuntScreensTest, TheHintPopUpShowsTheExpectedCheckpointsClueAndReportsOpenAndClose) {
    ServeConfig();
    ServeMarkers({});
    ServeCheckpoints(2);
    Start();
    // The clue comes from the checkpoints feed, so the hint is opened only after the fetcher has
    // logged its line.
    ASSERT_TRUE(Await([&] { return log().Contains("checkpoints fetcher"); }));
    auto& camera = Get<CameraScreen>("CameraScreen");
    std::vector<bool> reported;

    camera.ShowHint();
    EXPECT_EQ(camera.hintText->text, "Clue 0");
    EXPECT_TRUE(camera.hintPopUp->activeFlag());
    camera.HideHint();
    EXPECT_FALSE(camera.hintPopUp->activeFlag());

    // The callback is set after the first open and close, so only the second pair is recorded, as
    // true and then false.
    camera.OnHintSetActive = [&](bool open) { reported.push_back(open); };
    camera.ShowHint();
    camera.HideHint();
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(HuntScreensTest, NavigationButtonsReportOnlyToTheirOwnSubscriber) {
    Start();
    world.Tick();
    auto& nav = Get<BottomNav>("BottomNav");
    // All three buttons accept a press before the test has subscribed to any of them.
    for (auto* button : {nav.leaderboard, nav.camera, nav.checkpoints}) EXPECT_TRUE(button->Press());

    std::vector<std::string> pressed;
    nav.OnClickLeaderboard = [&] { pressed.push_back("leaderboard"); };
    nav.OnClickCheckpoint = [&] { pressed.push_back("checkpoints"); };
    nav.checkpoints->Press();
    // The test gives the camera button no subscriber, so this press must add nothing to the list;
    // the other two appear in the order they were pressed.
    nav.camera->Press();
    nav.leaderboard->Press();
    EXPECT_EQ(pressed, (std::vector<std::string>{"checkpoints", "leaderboard"}));
}

}  // namespace

}  // namespace kestro::test
