/*
 * Takes one module through its whole life on desktop services: built, started, run for a frame and
 * stopped. The platform takes over the store and is declared before the module, so it outlives the
 * module that uses its services.
 */
#include <gtest/gtest.h>

#include "backends/desktop/desktop_platform.h"
#include "shell/module/module.h"
#include "shell/module/scene_registry.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

TEST(Module, StartsAtTheFirstSceneRunsFramesAndStopsForGood) {
    kestro::test::TempDir dir;
    std::string error;
    auto store = engine::DesktopPlatform::OpenStore(dir.path() / "data", &error);
    ASSERT_TRUE(store) << error;
    engine::DesktopPlatformOptions options;
    options.dataDirectory = dir.path() / "data";
    engine::DesktopPlatform platform(options, std::move(store));

    shell::Module module(platform.services());
    EXPECT_EQ(module.scene(), -1) << "no scene before the start";
    int loads = 0;
    module.engine().SceneLoadedEvent.Add([&](const engine::SceneLoaded&) { ++loads; });
    module.Start();
    EXPECT_EQ(module.scene(), shell::kFirstScene);
    EXPECT_EQ(loads, 1) << "a hook added before the start sees the first scene load";
    module.Frame(1.0 / 60.0);
    EXPECT_EQ(module.engine().frameCount(), 1);

    module.Stop();
    EXPECT_FALSE(module.running());
    EXPECT_EQ(module.scene(), -1);
    // A late frame and a second Stop leave the scene at -1 and do not bring the module back.
    module.Frame(1.0 / 60.0);
    module.Stop();
    EXPECT_EQ(module.scene(), -1);
}

}  // namespace

}  // namespace kestro::test
