/*
 * Checks the module's life from construction through start, frames and stop, over a desktop
 * platform with a temporary data directory. It also puts a throwing service into the polled list
 * to see that an error inside a frame ends in a logged line and a quit request, not in an
 * exception that reaches the host.
 */
#include <gtest/gtest.h>

#include <new>

#include "kestro/backends/desktop/desktop_platform.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/polled_service.h"
#include "kestro/shell/module/module.h"
#include "kestro/shell/module/scene_registry.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

// The desktop platform over a fresh data directory.
struct Desktop {
    static backends::desktop::DesktopPlatformOptions Options(const std::filesystem::path& data) {
        backends::desktop::DesktopPlatformOptions options;
        options.dataDirectory = data;
        return options;
    }
    kestro::test::TempDir dir;
    std::string error;
    // Members are initialised in declaration order and this initialiser uses both dir and error,
    // so they must stay above it. The platform is then also destroyed before its directory.
    backends::desktop::DesktopPlatform platform{
        Options(dir.path() / "data"), backends::desktop::DesktopPlatform::OpenStore(dir.path() / "data", &error)};
};

TEST(Module, StartsAtTheFirstSceneRunsFramesAndStopsForGood) {
    Desktop desktop;
    shell::Module module(desktop.platform.services());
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
    // After the stop a further frame and a second stop must be harmless and must not bring a scene
    // back.
    module.Frame(1.0 / 60.0);
    module.Stop();
    EXPECT_EQ(module.scene(), -1);
}

// A service whose step throws once asked to, as a frame that runs out of memory would.
class FailingService : public engine::PolledService {
public:
    void Poll() override {
        if (fail) throw std::bad_alloc();
    }
    bool fail = false;
};

TEST(Module, AnErrorThroughAFrameIsLoggedAndTheModuleQuitsToTheHost) {
    Desktop desktop;
    backends::desktop::DesktopPlatform& platform = desktop.platform;
    FailingService failing;
    // This is a separate object, so adding the service here changes what the module is given. The
    // failing service is declared before the module and so outlives it.
    engine::Services services = platform.services();
    services.polled.push_back(&failing);

    engine::LogCapture log;
    shell::Module module(services);
    module.Start();
    module.Frame(1.0 / 60.0);
    EXPECT_FALSE(platform.app().quitRequested);
    failing.fail = true;
    module.Frame(1.0 / 60.0);
    // The frame before this one succeeded, so the failing one is number 2 in the message.
    EXPECT_EQ(log.Count("Frame 2 ended by an error (std::bad_alloc); the module quits"), 1)
        << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(platform.app().quitRequested);
}

}  // namespace

}  // namespace kestro::test
