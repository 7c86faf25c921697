/*
 * Builds the real first scene and follows it to its two ends: the chosen scene is loaded after its
 * delay, or the module quits. The launch number has to be in the store before the frames that read
 * it, and scene 0 must be registered before LoadSceneNow. Quitting is tried through the Back
 * button, through a press at its place on the screen, and through the Escape key.
 */
#include "kestro/shell/first_scene.h"

#include <gtest/gtest.h>

#include "kestro/platform/engine/ui_pointer.h"
#include "kestro/shell/scene_dispatcher.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

TEST(FirstScene, DispatchesToTheHuntSceneAndWritesTheClientId) {
    kestro::test::TestWorld world;
    world.store().SetInt("scene_id", 2);
    // A different value is stored first, so the later check proves that the scene overwrites the
    // client id and does not just fill in a missing one.
    world.store().SetString("app_id", "HOST_WRITTEN");
    world.engine().RegisterScene(0, "First", BuildFirstScene);
    world.engine().RegisterScene(1, "Portal", [](engine::Scene& s) { s.CreateGameObject("PortalRoot"); });
    world.engine().RegisterScene(2, "Hunt", [](engine::Scene& s) { s.CreateGameObject("HuntRoot"); });
    engine::Scene* first = world.engine().LoadSceneNow(0);
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(world.store().GetString("app_id"), "KTR_ODL");
    auto* dispatcher = first->FindFirstOfType<SceneDispatcher>();
    ASSERT_NE(dispatcher, nullptr);
    ASSERT_NE(dispatcher->errorText, nullptr);
    EXPECT_EQ(dispatcher->errorText->text, "Loading...");
    ASSERT_EQ(dispatcher->sceneConfigurations.size(), 2u);
    const auto& portal = *dispatcher->sceneConfigurations[0];
    const auto& hunt = *dispatcher->sceneConfigurations[1];
    // Comparing tuples checks the launch number, build index, camera flag and delay of a record in
    // one step. Here the launch number and build index are equal, but they are separate fields.
    EXPECT_EQ(std::make_tuple(portal.scene_id, portal.scene_index, portal.CheckCameraPermission, portal.time),
              std::make_tuple(1, 1, true, 2.5f));
    EXPECT_EQ(std::make_tuple(hunt.scene_id, hunt.scene_index, hunt.CheckCameraPermission, hunt.time),
              std::make_tuple(2, 2, true, 2.5f));

    // The delay has to fall below zero before the scene loads. At 2.5 seconds scene 0 is therefore
    // still active, and the extra 0.05 seconds carry the countdown past zero.
    world.TickFor(2.5);
    EXPECT_EQ(world.engine().activeScene()->buildIndex(), 0);
    world.TickFor(0.05);
    EXPECT_EQ(world.engine().activeScene()->buildIndex(), 2);
}

TEST(FirstScene, CameraErrorScreenBackButtonLeavesTheModule) {
    kestro::test::TestWorld world;
    world.engine().RegisterScene(0, "First", BuildFirstScene);
    engine::Scene* first = world.engine().LoadSceneNow(0);
    auto* dispatcher = first->FindFirstOfType<SceneDispatcher>();
    ASSERT_NE(dispatcher, nullptr);
    // The permission callback is called directly, so the test needs no camera or permission
    // dialog.
    dispatcher->OnPermissionError(true);
    auto* back = first->Find("BackButton")->FindComponent<engine::Button>();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Press());
    EXPECT_TRUE(world.app().quitRequested);
}

TEST(FirstScene, TheBackControlLeavesWhileTheChosenSceneCountsDown) {
    kestro::test::TestWorld world;
    world.store().SetInt("scene_id", 1);
    world.engine().RegisterScene(0, "First", BuildFirstScene);
    world.engine().RegisterScene(1, "Portal", [](engine::Scene& s) { s.CreateGameObject("PortalRoot"); });
    engine::Scene* first = world.engine().LoadSceneNow(0);
    world.Tick();
    // The records keep their countdown for the process; under ctest each test has its own.
    ASSERT_EQ(world.engine().activeScene()->buildIndex(), 0) << "the portal record's delay already ran out";
    auto& back = *first->Find("BackButton")->FindComponent<engine::Button>();
    const glm::vec2 screen(world.app().screenWidth(), world.app().screenHeight());
    // The press goes through screen coordinates, unlike the direct Press call above, so it also
    // needs the button to be reachable at the place where it is laid out.
    EXPECT_EQ(engine::PressThroughScreen(*first, screen, back).Describe(), "done");
    EXPECT_TRUE(world.app().quitRequested);
}

TEST(FirstScene, TheBackKeyLeavesTheModuleWhileNoSceneMatches) {
    kestro::test::TestWorld world;
    // The number is stored as text, which does not count as a launch number. It reads as -1, no
    // record matches, and the scene stays in place.
    world.store().SetString("scene_id", "2");
    world.engine().RegisterScene(0, "First", BuildFirstScene);
    world.engine().LoadSceneNow(0);
    world.Tick();
    EXPECT_TRUE(world.log().Contains("no scene for launch number -1"));
    // This check before the key press ties the quit to Escape, since an unmatched launch number
    // alone does not leave the module.
    EXPECT_FALSE(world.app().quitRequested);
    world.engine().input().PressKey(engine::KeyName::Escape);
    world.Tick();
    EXPECT_TRUE(world.app().quitRequested);
    EXPECT_TRUE(world.log().Contains("Quitting Kestro"));
}

}  // namespace

}  // namespace kestro::test
