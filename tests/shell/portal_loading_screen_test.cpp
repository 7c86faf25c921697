/*
 * Checks that the loading screen fills in its two texts on start and keeps the connection warning
 * invisible for four seconds before fading it in.
 */
#include "kestro/shell/portal_loading_screen.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace kestro::test {

namespace {

TEST(PortalLoadingScreen, SetsItsTextsAndFadesTheWarningInAfterFourSeconds) {
    kestro::test::TestWorld world;
    engine::Text* warning = nullptr;
    engine::Text* loading = nullptr;
    // The builder runs inside LoadSceneNow and sets the two local pointers, so they may be used
    // only after that call.
    world.engine().RegisterScene(0, "Loading", [&](engine::Scene& s) {
        auto& panel = s.CreateGameObject("LoadingScreen");
        panel.AttachComponent<engine::CanvasGroup>();
        warning = &s.CreateGameObject("Warning", &panel.transform()).AttachComponent<engine::Text>();
        // The warning starts transparent, so a later alpha of 1 must come from the screen's own
        // fade.
        warning->SetAlpha(0.0f);
        loading = &s.CreateGameObject("Loading", &panel.transform()).AttachComponent<engine::Text>();
        auto& screen = panel.AttachComponent<Portal::LoadingScreen>();
        screen.internetWarning = warning;
        screen.loading = loading;
    });
    world.engine().LoadSceneNow(0);
    world.Tick();
    EXPECT_EQ(loading->text, "Loading...");
    EXPECT_EQ(warning->text, "Slow or no internet connection. Please, check your internet settings.");

    // These 3.9 seconds end just before the delay of four. The next 0.7 reach about 4.6, by which
    // time the fade must be complete.
    world.TickFor(3.9);
    EXPECT_FLOAT_EQ(warning->alpha(), 0.0f);
    world.TickFor(0.7);
    EXPECT_FLOAT_EQ(warning->alpha(), 1.0f);
}

}  // namespace

}  // namespace kestro::test
