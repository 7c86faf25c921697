/*
 * Drives the public module interface over the desktop platform, as a host program would. A
 * platform is opened on a data directory, launch keys are written through the module into the
 * platform's store, and after the start the first scene reads them to choose where to go. The
 * store is looked at directly to see what was written before the start and after the stop.
 */
#include "kestro/module.h"

#include <gtest/gtest.h>

#include <string>

#include "kestro/desktop_platform.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/storage/key_value_store.h"
#include "support/test_world.h"

namespace kestro::test {
namespace {

TEST(ModuleFront, ADesktopPlatformWithoutADataDirectoryIsNotReadyAndSaysWhy) {
    kestro::DesktopPlatform platform(kestro::DesktopOptions{});
    EXPECT_FALSE(platform.ready());
    EXPECT_STREQ(platform.error(), "the desktop platform needs a data directory");
    EXPECT_EQ(platform.services().store, nullptr);
}

TEST(ModuleFront, LaunchKeysReachTheStoreAndTheFirstSceneDispatchesOnThem) {
    TempDir dir;
    // The options hold a bare pointer into this string, so it has to outlive their use.
    const std::string data = (dir.path() / "data").string();
    kestro::DesktopOptions options;
    options.dataDirectory = data.c_str();
    options.everyJavaClassExists = true;
    kestro::DesktopPlatform platform(options);
    ASSERT_TRUE(platform.ready()) << platform.error();
    platform::KeyValueStore* store = platform.services().store;
    ASSERT_NE(store, nullptr);

    kestro::Module module(platform);
    module.SetLaunchKey(kestro::LaunchKeys::kSceneId, kestro::kHuntScene);
    module.SetLaunchKey(kestro::LaunchKeys::kAppId, "club-7");
    // A null key and a null value are both accepted without a crash; the check of kLocale below
    // shows that the null value leaves no entry.
    module.SetLaunchKey(nullptr, "ignored");
    module.SetLaunchKey(kestro::LaunchKeys::kLocale, nullptr);
    EXPECT_EQ(store->GetInt(kestro::LaunchKeys::kSceneId), kestro::kHuntScene);
    EXPECT_EQ(store->GetString(kestro::LaunchKeys::kAppId), "club-7");
    EXPECT_FALSE(store->HasKey(kestro::LaunchKeys::kLocale));

    EXPECT_EQ(module.scene(), -1);
    module.Start();
    EXPECT_TRUE(module.running());
    EXPECT_EQ(module.scene(), kestro::kFirstScene);
    // The change of scene takes an unstated number of frames. The limit of 300, ten seconds of
    // module time, turns a module that stays in the first scene into a failed check instead of an
    // endless loop.
    for (int frame = 0; frame < 300 && module.scene() == kestro::kFirstScene; ++frame) module.Frame(1.0 / 30);
    EXPECT_EQ(module.scene(), kestro::kHuntScene);
    EXPECT_STREQ(kestro::Module::SceneName(module.scene()), "Hunt");

    module.Stop();
    EXPECT_FALSE(module.running());
    EXPECT_EQ(module.scene(), -1);
    module.SetLaunchKey(kestro::LaunchKeys::kSceneId, kestro::kPortalScene);
    EXPECT_EQ(store->GetInt(kestro::LaunchKeys::kSceneId), kestro::kPortalScene)
        << "keys are written after the stop too";
}

TEST(ModuleFront, SceneNamesOfEveryIndex) {
    EXPECT_STREQ(kestro::Module::SceneName(kestro::kFirstScene), "First");
    EXPECT_STREQ(kestro::Module::SceneName(kestro::kPortalScene), "Portal");
    // -1 is what scene() gives before the start and after the stop, so it needs a name too.
    EXPECT_STREQ(kestro::Module::SceneName(-1), "Unknown");
}

}  // namespace
}  // namespace kestro::test
