/*
 * Checks which portal controls act when pressed or touched, and that Escape leaves the module.
 * ReachMoment drives the scene to a named point; PressAndTouch then runs each row of kCases twice,
 * once through PressThroughScreen and once through the input's pointer, and holds both to the same
 * outcome. The state seen from outside is read before and after, so a refused control must leave
 * it alone and an accepted one must change it. The moment has to be reached first, since that
 * state and the pointer's position are read from the scene as it then stands.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/ui_layout.h"
#include "kestro/platform/engine/ui_pointer.h"
#include "portal/portal_scene_fixture.h"

namespace kestro::test {
namespace {

// Where the portal's controls stand when a finger or the host reaches for one.
enum class Moment { Loading, UnderSplash, Instructions, ReadyToGenerate, InPortal, ShareFadingIn, ShareFadingOut };

struct Case {
    const char* name;
    Moment moment;
    const char* control;
    const char* outcome;  // of a press; a touch acts exactly when a press does
};

// Hidden, covered and fading controls take nothing; the same controls shown act.
const Case kCases[] = {
    {"BackOverTheLoadingScreen", Moment::Loading, "BackButton", "done"},
    {"BackOverTheSplash", Moment::UnderSplash, "BackButton", "done"},
    {"NextUnderTheSplash", Moment::UnderSplash, "NextButton", "covered by Splash"},
    {"NextOnTheInstructions", Moment::Instructions, "NextButton", "done"},
    {"GenerateNeverShown", Moment::Instructions, "OpenPortalButton", "hidden"},
    {"GenerateShown", Moment::ReadyToGenerate, "OpenPortalButton", "done"},
    {"SaveNeverShown", Moment::InPortal, "SaveButton", "hidden"},
    {"SaveFromTheFirstFrameOfItsFade", Moment::ShareFadingIn, "SaveButton", "done"},
    {"SaveWhileItsScreenFadesOut", Moment::ShareFadingOut, "SaveButton", "not interactable"},
    {"CaptureUnderTheFadingShareScreen", Moment::ShareFadingOut, "CaptureButton", "done"},
};

enum class Reach { Press, Touch };

class PortalMoments : public PortalSceneTest {
protected:
    // Loads the scene itself, so a test calls it once, before anything else. A fatal assertion
    // ends only this method; callers wrap the call in ASSERT_NO_FATAL_FAILURE so that the test
    // stops too.
    void ReachMoment(Moment moment) {
        switch (moment) {
            case Moment::Loading:
                Load(document);
                world.Tick();
                return;
            case Moment::UnderSplash:
                ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
                TickFor(0.5);
                return;
            case Moment::Instructions:
                ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
                // Long enough for the splash to be gone: 0.5 s in, NextButton is still covered;
                // after 3.6 s it takes the press.
                TickFor(3.6);
                return;
            case Moment::ReadyToGenerate: ASSERT_NO_FATAL_FAILURE(LoadUntilReadyToGenerate(document)); return;
            case Moment::InPortal: ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document)); return;
            case Moment::ShareFadingIn:
            // Both share moments take the same way to the first frame in which ShareScreen counts
            // as shown; only fading out goes on.
            case Moment::ShareFadingOut:
                ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
                ASSERT_TRUE(Press("CaptureButton"));
                ASSERT_TRUE(world.TickUntil([&] { return Shown("ShareScreen"); }));
                ASSERT_LT(Get<engine::CanvasGroup>("ShareScreen").alpha, 0.5f) << "not the start of the fade";
                if (moment == Moment::ShareFadingIn) return;
                // Lets the fade-in rise, so that Discard has a visible screen to fade out. After
                // 0.2 s more the alpha must still be above 0.2, or the rows for this moment would
                // test a screen already gone.
                TickFor(0.6);
                ASSERT_TRUE(Press("DiscardButton"));
                TickFor(0.2);
                ASSERT_GT(Get<engine::CanvasGroup>("ShareScreen").alpha, 0.2f) << "no longer fading";
                return;
        }
    }
};

class PressAndTouch : public PortalMoments, public ::testing::WithParamInterface<std::tuple<Case, Reach>> {
protected:
    glm::vec2 screen() { return {world.app().screenWidth(), world.app().screenHeight()}; }

    // The middle of the control's own element, drawn or not.
    glm::vec2 CentreOf(const std::string& name) {
        const auto* object = &Object(name);
        for (const auto& canvas : engine::LayoutCanvases(scene(), screen()))
            for (const auto& element : canvas.elements)
                if (element.object == object) {
                    // Corners 0 and 2 are diagonally opposite, so their mean is the middle: (10,
                    // 20) and (30, 60) give (20, 40).
                    const auto c = engine::CanvasCorners(element);
                    return (c[0] + c[2]) * 0.5f;
                }
        ADD_FAILURE() << name << " has no element";
        return {};
    }

    // What the control's click list leaves behind, seen from outside.
    struct Effects {
        bool onboardingShown, captureShown, quit;
        std::size_t saved;
        bool openButtonActive;
        bool operator==(const Effects&) const = default;
    };
    Effects Now() {
        return {Shown("OnboardingScreen"), Shown("CaptureSection"), world.app().quitRequested,
                world.gallery().saved.size(), Object("OpenPortalButton").activeFlag()};
    }
};

TEST_P(PressAndTouch, AControlActsOnlyWhenShownUncoveredAndInteractable) {
    const auto& [c, reach] = GetParam();
    ASSERT_NO_FATAL_FAILURE(ReachMoment(c.moment));
    const Effects before = Now();
    int clicks = 0;
    Get<engine::Button>(c.control).onPress.Add([&clicks] { ++clicks; });

    if (reach == Reach::Press) {
        EXPECT_EQ(engine::PressThroughScreen(scene(), screen(), Get<engine::Button>(c.control)).Describe(), c.outcome);
    } else {
        // Down and up each get a frame, so the scene meets the pointer first held and then
        // released.
        world.engine().input().SetPointer(true, CentreOf(c.control));
        world.Tick();
        world.engine().input().SetPointer(false);
        world.Tick();
    }
    const bool acts = std::string(c.outcome) == "done";
    EXPECT_EQ(clicks, acts ? 1 : 0);
    // A save leaves its trace once the gallery has answered, in a later frame.
    if (acts) {
        EXPECT_TRUE(world.TickUntil([&] { return !(Now() == before); })) << "the control's action left no trace";
    } else {
        // An effect can come some frames late, so a refusal is judged only after 0.6 s, when a
        // delayed change would show as well.
        TickFor(0.6);
        EXPECT_TRUE(Now() == before) << "something happened after a refused "
                                     << (reach == Reach::Press ? "press" : "touch");
    }
}

// A touch the system takes back (MotionEvent's cancel) presses nothing; the next touch does.
TEST_F(PortalSceneTest, ACancelledTouchPressesNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    // The same wait as for Moment::Instructions: earlier, the splash would cover the button.
    TickFor(3.6);
    int clicks = 0;
    Get<engine::Button>("NextButton").onPress.Add([&clicks] { ++clicks; });
    const auto* object = &Object("NextButton");
    glm::vec2 centre{0.0f};
    for (const auto& canvas : engine::LayoutCanvases(scene(), {world.app().screenWidth(), world.app().screenHeight()}))
        for (const auto& element : canvas.elements)
            if (element.object == object)
                centre = (engine::CanvasCorners(element)[0] + engine::CanvasCorners(element)[2]) * 0.5f;
    auto& input = world.engine().input();
    input.SetPointer(true, centre);
    world.Tick();
    // Stands where the release would be: the touch ends without one, so the count must still be 0
    // a frame later.
    input.CancelPointer();
    world.Tick();
    EXPECT_EQ(clicks, 0) << "a cancelled touch pressed the control";
    // Touching the same point again shows that the 0 above came from the cancel, not from a
    // position that missed the button.
    input.SetPointer(true, centre);
    world.Tick();
    input.SetPointer(false, centre);
    world.Tick();
    EXPECT_EQ(clicks, 1) << "a touch after the cancel still presses";
}

// Ten rows by two reaches make 20 tests, named like NextUnderTheSplash_Touch. gtest wants unique
// names of letters, digits and underscores, so a new row's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Controls, PressAndTouch,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Reach::Press, Reach::Touch)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Reach::Press ? "_Press" : "_Touch");
                         });

// The Back key leaves the module from every screen, the loading screen and the splash included,
// ending the analytics page view first.
class BackKey : public PortalMoments, public ::testing::WithParamInterface<Moment> {};

TEST_P(BackKey, LeavesTheModuleAtEveryMoment) {
    ASSERT_NO_FATAL_FAILURE(ReachMoment(GetParam()));
    // Rules out that reaching the moment had already asked to quit, which would make the check
    // after the key worthless.
    EXPECT_FALSE(world.app().quitRequested);
    world.engine().input().PressKey(engine::KeyName::Escape);
    world.Tick();
    EXPECT_TRUE(world.app().quitRequested);
    EXPECT_TRUE(world.log().Contains("Calling Exit Kestro"));
    EXPECT_TRUE(world.log().ContainsPrefix("[NativeAnalytics] Calling qvAnalyticaEndPageView: "));
}

// Six moments, without ShareFadingOut; with no name generator given, gtest numbers the tests 0 to
// 5 in this order.
INSTANTIATE_TEST_SUITE_P(Moments, BackKey,
                         ::testing::Values(Moment::Loading, Moment::UnderSplash, Moment::Instructions,
                                           Moment::ReadyToGenerate, Moment::InPortal, Moment::ShareFadingIn));

}  // namespace
}  // namespace kestro::test
