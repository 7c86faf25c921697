/*
 * Checks how a screen fades in and out on its ShowScreen and HideScreen events, for the two
 * GameScreen classes. ScreenWorld puts one screen on a panel, with or without a CanvasGroup, and
 * loads it at once. The typed tests cover what both classes share, and the last two tests cover
 * how each keeps its event handlers when it is disabled and enabled again.
 */
#include "kestro/shell/game_screen.h"

#include <gtest/gtest.h>

#include "kestro/shell/portal_game_screen.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

// 1/64 is exact in binary, so frame times add up without rounding. A fade of 0.5 seconds is 32
// frames, which allows the exact comparisons below.
constexpr double kDt = 1.0 / 64.0;

template <class Screen>
struct ScreenWorld {
    explicit ScreenWorld(bool withCanvasGroup = true) {
        // The builder captures this and writes the pointers below, so a ScreenWorld must stay
        // where it was constructed.
        world.engine().RegisterScene(0, "Screens", [this, withCanvasGroup](engine::Scene& s) {
            auto& panel = s.CreateGameObject("Panel");
            if (withCanvasGroup) {
                // The group is attached before the screen, because the screen looks for it on
                // creation and logs a warning if there is none.
                group = &panel.AttachComponent<engine::CanvasGroup>();
                group->alpha = 0.0f;
                group->interactable = false;
                group->catchesPointer = false;
            }
            screen = &panel.AttachComponent<Screen>();
        });
        world.engine().LoadSceneNow(0);
    }

    kestro::test::TestWorld world;
    engine::CanvasGroup* group = nullptr;
    Screen* screen = nullptr;
};

template <class Screen>
class BothScreenBases : public ::testing::Test {};

using ScreenBases = ::testing::Types<GameScreen, Portal::GameScreen>;
TYPED_TEST_SUITE(BothScreenBases, ScreenBases);

// Hiding at about 0.2 seconds does not cancel the show's completion, which still fires at 0.5. The
// hide runs its own full 0.5 seconds and decides the final alpha.
TYPED_TEST(BothScreenBases, HideDuringShowEndsHiddenAndBothCompletionsFire) {
    ScreenWorld<TypeParam> w;
    double showDone = -1, hideDone = -1;
    w.screen->ShowScreenComplete = [&] { showDone = w.world.engine().time(); };
    w.screen->HideScreenComplete = [&] { hideDone = w.world.engine().time(); };

    w.screen->ShowScreen.Invoke();
    EXPECT_TRUE(w.group->interactable) << "a shown screen takes touches from the first frame";
    EXPECT_TRUE(w.group->catchesPointer);

    w.world.TickFor(0.2, kDt);
    // 0.2 seconds is 12.8 frames, so the true time is read from the clock. A hide at frame 13, or
    // 0.203125, completes at 0.703125, within one frame of 0.7.
    const double hideAt = w.world.engine().time();
    EXPECT_GT(w.group->alpha, 0.0f);
    w.screen->HideScreen.Invoke();
    EXPECT_FALSE(w.group->interactable) << "hiding lets touches through at once";
    EXPECT_FALSE(w.group->catchesPointer);

    w.world.TickFor(1.0, kDt);
    EXPECT_DOUBLE_EQ(showDone, 0.5);
    EXPECT_DOUBLE_EQ(hideDone, hideAt + 0.5);
    EXPECT_NEAR(hideDone, 0.7, kDt);
    EXPECT_FLOAT_EQ(w.group->alpha, 0.0f);
}

TYPED_TEST(BothScreenBases, WithoutCanvasGroupLogsAtCreationAndAtEachShow) {
    ScreenWorld<TypeParam> w(false);
    const std::string warning = "<color=yellow>Screen does not have canvasgroup</color>";
    EXPECT_EQ(w.world.log().Count(warning), 1);
    w.screen->ShowScreen.Invoke();
    w.screen->HideScreen.Invoke();
    w.world.TickFor(1.0, kDt);
    // One warning comes from creation and one from the show. Hiding adds none.
    EXPECT_EQ(w.world.log().Count(warning), 2);
}

// The portal screen drops its handlers when disabled and adds them when enabled. A missed removal
// would leave two handlers, and one show would then start two fades.
TEST(PortalGameScreen, ReenablingTwiceKeepsOneHandlerAndDisabledIgnoresItsLists) {
    ScreenWorld<Portal::GameScreen> w;
    w.screen->SetEnabled(false);
    w.screen->SetEnabled(true);
    w.screen->gameObject().SetActive(false);
    w.screen->gameObject().SetActive(true);
    EXPECT_EQ(w.screen->ShowScreen.Count(), 1u);
    EXPECT_EQ(w.screen->HideScreen.Count(), 1u);
    w.screen->ShowScreen.Invoke();
    EXPECT_EQ(w.world.engine().tweens().ActiveCount(), 1u) << "one invocation starts one fade";

    w.world.TickFor(1.0, kDt);
    w.screen->SetEnabled(false);
    EXPECT_FALSE(w.screen->ShowScreen.HasHandlers());
    // The screen is fully shown and disabled at this point, so an alpha that stays at 1 means the
    // hide request reached no handler.
    w.screen->HideScreen.Invoke();
    w.world.TickFor(1.0, kDt);
    EXPECT_FLOAT_EQ(w.group->alpha, 1.0f) << "a disabled portal screen does not react";
    EXPECT_TRUE(w.group->interactable);
}

TEST(GameScreen, AttachesItsHandlersOnceForItsLife) {
    ScreenWorld<GameScreen> w;
    w.screen->SetEnabled(false);
    w.screen->SetEnabled(true);
    w.screen->gameObject().SetActive(false);
    w.screen->gameObject().SetActive(true);
    // The count is also 1 here, but this class keeps the same handlers instead of removing and
    // adding them.
    EXPECT_EQ(w.screen->ShowScreen.Count(), 1u);
    EXPECT_EQ(w.screen->HideScreen.Count(), 1u);
}

}  // namespace

}  // namespace kestro::test
