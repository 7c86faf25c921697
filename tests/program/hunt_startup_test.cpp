/*
 * Follows the hunt scene from loading to running: the configuration arrives, tracking starts, the
 * markers and onboarding feeds are handled, and pictures are cached. Other tests cover leaving the
 * scene and the calls made to the Java host. Most tests serve their feeds first, call Start, and
 * then wait for a log line or a loaded target before they check anything. Because the logged texts
 * act as signals, changing one in the program breaks the waits here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hunt_fixture.h"
#include "kestro/backends/desktop/recording_java_host.h"
#include "kestro/images/gameday_asset_bundle_manager.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/input.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/java/java_bridge.h"
#include "kestro/program/onboarding.h"

namespace kestro::test {

namespace {

using kestro::test::HuntTest;
using kestro::test::MarkerRecord;

class HuntStartupTest : public HuntTest {
protected:
    float LoadingAlpha() const { return Get<engine::CanvasGroup>("Loading").alpha; }
    // The text has to match the program's log line letter for letter, including its spelling.
    bool Fetched() { return log().Contains("Onboaring fetched"); }
};

TEST_F(HuntStartupTest, SlotsWaitInactiveUntilTheConfigurationStartsTheTracking) {
    ServeAll({{"p1", Url("/m/p1.jpg"), "IMAGE"}});
    // Registers the clip so that the main player's probe succeeds; an address missing from the
    // table would be answered with an error.
    clips.Add(Url("/v/warm-up.mp4"), 64, 48, 1.0);
    Start();
    mediator().videoPlayer->url = Url("/v/warm-up.mp4");
    // These checks come before the first wait, while the configuration has not yet been handled.
    for (std::size_t i = 0; i < mediator().imageTargetControllers.size(); ++i)
        EXPECT_FALSE(slot(i).gameObject().activeFlag()) << "slot " << i;
    EXPECT_GE(mediator().imageTargetControllers.size(), 5u);
    EXPECT_FALSE(mediator().imageTrackerFrameFilter->started());

    ASSERT_TRUE(Await([&] { return log().Contains("Config Init"); }));
    EXPECT_TRUE(world.tracking().initialized());
    EXPECT_TRUE(mediator().imageTrackerFrameFilter->started());
    EXPECT_TRUE(mediator().videoCameraDevice->started());
    EXPECT_TRUE(mediator().arSession->started());
    // The main player was played and stopped at once: prepared, not playing.
    EXPECT_EQ(clips.probed, std::vector<std::string>{Url("/v/warm-up.mp4")});

    ASSERT_TRUE(AwaitTargetsLoaded(1));
    EXPECT_TRUE(mediator().videoPlayer->isPrepared());
    EXPECT_FALSE(mediator().videoPlayer->isPlaying());
    // A marker can be reported as found only once its target is loaded, hence the wait above.
    EXPECT_TRUE(world.tracking().ReportFound(slot(0)));
}

TEST_F(HuntStartupTest, TheSampleContentPackBindsEveryMarkerToASlot) {
    server.ServeDirectory("/program", std::filesystem::path(KESTRO_SOURCE_DIR) / "content/program");
    // Overrides the address the fixture stored, and must come before Start so that the scene reads
    // the sample pack's configuration.
    world.store().SetString("kestro_config", Url("/program/config.json"));
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(5));
    ASSERT_TRUE(Await([&] { return Fetched(); }));
    Settle();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE("marker " + std::to_string(i));
        // Markers count from 1 and slots from 0: marker 1 is in slot 0, is named "pages/page1",
        // and has its picture stored as pages/page1.jpg in the data directory.
        auto& s = slot(static_cast<std::size_t>(i - 1));
        EXPECT_EQ(s.imageFileSource.name, "pages/page" + std::to_string(i));
        EXPECT_TRUE(s.targetStarted());
        EXPECT_TRUE(std::filesystem::exists(world.dataDir() / "pages" / ("page" + std::to_string(i) + ".jpg")));
    }
    EXPECT_NE(Get<engine::RawImage>("Splash").texture, nullptr);
    EXPECT_NE(Get<engine::RawImage>("GhostImage").texture, nullptr);
}

// An empty onboarding list is treated like a record without pictures: the user still gets
// past the onboarding screen.
class OnboardingDocumentTest : public HuntStartupTest, public ::testing::WithParamInterface<const char*> {};

// Runs once with a record whose addresses are all empty and once with no record. The first also
// sets splash_active, which must not bring the splash back.
TEST_P(OnboardingDocumentTest, WithoutAddressesHidesThePicturesAndStillStarts) {
    ServeConfig();
    ServeMarkers({});
    server.ServeText("/onboarding", GetParam());
    Start();
    ASSERT_TRUE(Await([&] { return Fetched(); }));
    for (const char* name : {"Splash", "Instructions", "GhostImage"}) EXPECT_FALSE(Object(name).activeFlag()) << name;

    // Stops one sixtieth of a second short of two seconds, when the loading cover must still be
    // fully opaque. The next 0.3 seconds lead to about 2.28, by which time the fade must be over.
    world.TickFor(2.0 - 1.0 / 60);
    EXPECT_FLOAT_EQ(LoadingAlpha(), 1.0f);
    world.TickFor(0.3);
    EXPECT_FLOAT_EQ(LoadingAlpha(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EmptyAddressesOrEmptyList, OnboardingDocumentTest,
                         ::testing::Values(R"({"data":[{"splash_image_url":"","instructions_image_url":"",
                                               "ghost_image_url":"","splash_active":true}]})",
                                           R"({"data":[]})"));

TEST_F(HuntStartupTest, TheOnboardingFeedFillsTheScreenAndTheGhostImage) {
    ServeAll({});
    Start();
    ASSERT_TRUE(Await([&] { return Fetched(); }));
    // The addresses are set as soon as the feed is handled, but the texture needs a finished
    // download, so it is checked only after Settle.
    EXPECT_EQ(Get<GamedayProgram::ServerLoadImage>("Splash").ImageURL, Url("/splash.png"));
    EXPECT_EQ(Get<GamedayProgram::ServerLoadImage>("Instructions").ImageURL, Url("/instructions.png"));
    EXPECT_EQ(Get<GamedayProgram::ServerLoadImage>("GhostImage").ImageURL, Url("/ghost.png"));
    Settle();
    EXPECT_NE(Get<engine::RawImage>("GhostImage").texture, nullptr);
}

TEST_F(HuntStartupTest, MarkersArrivingFirstAreBoundWithoutWaitingForTheOnboarding) {
    ServeAll({{"p1", Url("/m/p1.jpg"), "IMAGE"}});
    // Replaces the immediate answer from ServeAll with one delayed by 800 ms, so the markers
    // arrive first.
    ServeOnboarding({{"splash_image_url", Url("/splash.png")}}, 800);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    EXPECT_TRUE(slot(0).gameObject().activeFlag());
    // Shows that the target was loaded while the onboarding answer was still outstanding; without
    // this check the test could pass with the feeds in the other order.
    EXPECT_FALSE(Fetched());

    ASSERT_TRUE(Await([&] { return Fetched(); }));
    world.TickFor(2.3);
    EXPECT_FLOAT_EQ(LoadingAlpha(), 0.0f);
}

// The log line is the address followed directly by "False", so a request for an empty address
// would be logged as "False" alone. Count has to match whole messages for this to work: the two
// lines for shown.png must not be counted as that bare text.
TEST_F(HuntStartupTest, OnlyMarkersWithAPictureAddressAreCachedAhead) {
    ServeAll({{"p1", Url("/m/p1.jpg"), "IMAGE", "", Url("/content/shown.png")}, {"p2", Url("/m/p2.jpg"), "VIDEO"}});
    ServePicture("/content/shown.png", kestro::test::PngBytes(16, 16, 200));
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(2));
    Settle();
    // The cache-ahead download and the slot's own widget, both started when the list arrived.
    EXPECT_EQ(log().Count(Url("/content/shown.png") + "False"), 2);
    // Both downloads reach the server, since they start together and neither finds a stored copy.
    EXPECT_EQ(server.CountRequests("/content/shown.png"), 2);
    // The VIDEO marker's empty picture address is never asked for.
    EXPECT_EQ(log().Count("False"), 0);
    EXPECT_EQ(slot(1).TrackableImage->ImageURL, "");
}

// The texture cache's checksum rule has to run before the language pickers ask for their
// pictures in the same dispatch, or they would be served stale from the disk store.
TEST_F(HuntStartupTest, AChangedChecksumEmptiesTheImageStoreBeforeTheLanguagePicturesLoad) {
    ServeConfig();
    ServeMarkers({});
    ServeOnboarding(nlohmann::json::object());
    for (const char* name : {"btnCamera", "tapToActivate", "watermark"})
        ServePicture("/en/" + std::string(name) + ".png", kestro::test::PngBytes(4, 4, 9));
    Start();
    Settle();
    // The second start has the same checksum "c1" and the same store, so the watermark comes from
    // disk and the request count stays at 1.
    Start();
    Settle();
    EXPECT_EQ(server.CountRequests("/en/watermark.png"), 1);

    auto changed = ConfigDocument();
    // Only the checksum differs from the first document. The picture addresses stay the same, so a
    // second request can come only from the emptied store.
    changed["global"]["crc"] = "c2";
    ServeConfig(changed);
    Start();
    Settle();
    EXPECT_TRUE(log().Contains("Update Cache"));
    EXPECT_EQ(server.CountRequests("/en/watermark.png"), 2);
    EXPECT_NE(Get<engine::RawImage>("Watermark").texture, nullptr);
}

TEST_F(HuntStartupTest, TheSceneHoldsTheAssetPackageManagerWhichNeverStartsOnItsOwn) {
    // Must be set before Start, because the manager takes its address while the scene is loaded.
    engine::Settings::Current().Set(engine::setting::kAssetBundleUrl, Url("/bundles/hunt.zip"));
    ServeAll({{"p1", Url("/m/p1.jpg"), "IMAGE"}});
    Start();
    // Cleared before the first assertion, so a failure cannot leave the setting behind for later
    // tests.
    engine::Settings::Current().Clear();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    Settle();
    ASSERT_TRUE(GamedayAssetBundleManager::Instance);
    EXPECT_EQ(GamedayAssetBundleManager::Instance->AssetBundleUrl, Url("/bundles/hunt.zip"));
    EXPECT_EQ(&GamedayAssetBundleManager::Instance->gameObject().scene(), scene);
    // The manager knows the address but must not have asked for it, even after all transfers have
    // ended.
    EXPECT_EQ(server.CountRequests("/bundles/hunt.zip"), 0);
    EXPECT_EQ(GamedayAssetBundleManager::Instance->GameDayAssetBundle, nullptr);
}

TEST_F(HuntStartupTest, BackBeforeTheConfigurationQuitsThroughTheHostDispatcher) {
    // With this class name stored, the back key is handed to the host. No configuration is served,
    // so the key is handled before any "Config Init".
    world.store().SetString("kestro_dispatcher_package", "com.venue.Dispatcher");
    world.java().DeclareClass("com.venue.Dispatcher");
    Start();
    world.Tick();
    world.engine().input().PressKey(engine::KeyName::Escape);
    world.Tick();

    EXPECT_FALSE(log().Contains("Config Init"));
    const auto& calls = world.java().calls();
    // Exactly two calls are expected: one creates the dispatcher, and one calls its quit method
    // without arguments. The application itself is not asked to quit.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, backends::desktop::RecordingJavaHost::CallKind::NewObject);
    EXPECT_EQ(calls[0].className, "com.venue.Dispatcher");
    EXPECT_EQ(calls[1].kind, backends::desktop::RecordingJavaHost::CallKind::CallInstance);
    EXPECT_EQ(calls[1].method, "quitKestroActivity");
    EXPECT_TRUE(calls[1].args.empty());
    EXPECT_FALSE(world.app().quitRequested);
}

// No dispatcher package is stored here, so the quit request goes to the application and Java is
// not called.
TEST_F(HuntStartupTest, OnClickBackQuitsTheApplicationWithoutTheHost) {
    Start();
    world.Tick();
    mediator().OnClickBack();
    EXPECT_TRUE(world.app().quitRequested);
    EXPECT_TRUE(world.java().calls().empty());
}

TEST_F(HuntStartupTest, TheCurrentActivityIsTheStaticFieldOfThePlayerClass) {
    engine::Settings::Current().Set(engine::setting::kPlayerClass, "com.venue.Player");
    world.java().DeclareClass("com.venue.Player");
    Start();
    const platform::JavaResult activity = mediator().GetCurrentActivity();
    // The result is already held in activity, so the settings can be cleared before an assertion
    // has the chance to end the test.
    engine::Settings::Current().Clear();
    ASSERT_TRUE(activity.ok) << activity.error;
    EXPECT_EQ(world.java().CallLines(), std::vector<std::string>{"GetStaticField com.venue.Player.currentActivity"});
    const auto* object = std::get_if<platform::JavaObjectRef>(&activity.value);
    // get_if gives null when the value is of another kind, and the reference inside may be empty
    // too, so both are checked before use.
    ASSERT_TRUE(object && *object);
    EXPECT_EQ((*object)->className(), "android.app.Activity");
}

TEST_F(HuntStartupTest, ASecondConfigurationDoublesTheHandlingOfEveryLaterFeedAnswer) {
    ServeAll({{"p1", Url("/m/p1.jpg"), "IMAGE"}});
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    ASSERT_TRUE(Await([&] { return Fetched(); }));
    Settle();
    EXPECT_EQ(log().Count("Onboaring fetched"), 1);
    EXPECT_EQ(log().Count("Downloading Images"), 1);

    // The second configuration adds another set of handlers beside the first, so the next answer
    // of each feed is handled twice. Each count goes from 1 to 1 + 2 = 3.
    GamedayProgram::Config::Instance->GetConfig();
    ASSERT_TRUE(Await([&] { return log().Count("Onboaring fetched") == 3 && log().Count("Downloading Images") == 3; }));
    // Runs on after the counts reach 3, so that a surplus line would still show up in the checks
    // below.
    Settle();
    EXPECT_EQ(log().Count("Config Init"), 2);
    EXPECT_EQ(log().Count("Onboaring fetched"), 3);
    EXPECT_EQ(log().Count("Downloading Images"), 3);
    EXPECT_TRUE(world.tracking().ReportFound(slot(0)));
}

}  // namespace

}  // namespace kestro::test
