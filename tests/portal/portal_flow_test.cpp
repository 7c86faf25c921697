/*
 * Plays the portal from launch to the open door against a local server and a simulated AR session,
 * and checks what is shown, requested and logged along the way. The usual order is document,
 * pictures, splash, instructions, plane search, generate button and opening; other tests change
 * the document, the stored launch key or the server's answers to see where that order bends or
 * stops. A test edits the fixture's document before loading it, since the server hands out a
 * dumped text. Stored pictures and launch keys outlast a LoadScene within a test, which the
 * second-launch tests build on.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/portal/document/config.h"
#include "kestro/shell/launch_keys.h"
#include "kestro/shell/portal_game_screen.h"
#include "portal/portal_scene_fixture.h"
#include "support/safety_deadline.h"

namespace kestro::test {
namespace {

using PortalFlow = PortalSceneTest;

// Reads the widget afresh on each call, so it gives the alpha as of the last tick.
float SplashAlpha(PortalSceneTest& t) { return t.Get<engine::RawImage>("Splash").color.a; }

TEST_F(PortalFlow, StartsOnTheLoadingScreenOverTheSplashWithEverythingElseHidden) {
    Load(document);
    world.Tick();
    EXPECT_TRUE(Shown("LoadingScreen"));
    EXPECT_TRUE(Shown("OnboardingScreen"));
    // Being shown and being opaque are separate states: a screen that is dismissed stops being
    // shown at once while its alpha still fades. At the start both must be off, or a screen would
    // flash up and fade away.
    for (const char* hidden : {"HintScreen", "GeneratePortal", "CaptureSection", "ShareScreen"}) {
        EXPECT_FALSE(Shown(hidden)) << hidden;
        EXPECT_EQ(Get<engine::CanvasGroup>(hidden).alpha, 0.0f) << hidden;
    }
    EXPECT_FALSE(Object("ScreenshotImage").activeFlag());
    EXPECT_FALSE(Object("ARPortal").activeFlag());
    EXPECT_FALSE(Get<platform::ARPlaneFinder>("AR Session Origin").enabled());
    for (auto* renderer : Object("PlanelessPortal").FindComponentsBelow<engine::Renderer>(true))
        EXPECT_FALSE(renderer->enabled()) << renderer->gameObject().name;
    // Colliders are checked as well as renderers because an invisible object with an enabled
    // collider could still be hit by a touch.
    for (auto* collider : Object("PlanelessPortal").FindComponentsBelow<engine::Collider>(true))
        EXPECT_FALSE(collider->enabled()) << collider->gameObject().name;
}

TEST_F(PortalFlow, WalksFromLoadingThroughOnboardingAndThePlaneSearchToTheOpenPortal) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    // One request for the document and one for each picture shows that nothing is fetched twice on
    // the way to the onboarding.
    EXPECT_EQ(server.CountRequests(kDocumentPath), 1);
    for (const auto& path : ImagePaths()) EXPECT_EQ(server.CountRequests(path), 1) << path;
    EXPECT_EQ(world.log().Count("Downloaded All Images"), 1);

    // The splash stays for 3 s after loading ends, then fades over 0.25 s.
    const double loaded = world.engine().time();
    while (world.engine().time() < loaded + 3.0 - 1.5 / 60.0) world.Tick();
    // The loop stops at the first tick at or after 2.975 s, hence before about 2.992 s, so the
    // splash must still be fully opaque. Two more ticks then carry the time just past 3 s, where
    // the fade has begun.
    EXPECT_EQ(SplashAlpha(*this), 1.0f);
    EXPECT_TRUE(Get<engine::RawImage>("Splash").takesPointer);
    TickFor(2.0 / 60.0);
    // Pointer input is released as the fade starts, not when it ends, so the fading picture does
    // not block the instructions beneath it.
    EXPECT_FALSE(Get<engine::RawImage>("Splash").takesPointer);
    TickFor(0.3);
    EXPECT_EQ(SplashAlpha(*this), 0.0f);

    // Instructions until the user taps next; no plane search yet.
    TickFor(5.0);
    // Five idle seconds show that no timer ends the instructions; it takes the press below.
    EXPECT_TRUE(Shown("OnboardingScreen"));
    EXPECT_FALSE(Get<platform::ARPlaneFinder>("AR Session Origin").enabled());
    ASSERT_TRUE(Press("NextButton"));
    EXPECT_FALSE(Shown("OnboardingScreen"));
    EXPECT_TRUE(Get<platform::ARPlaneFinder>("AR Session Origin").enabled());
    EXPECT_TRUE(Shown("HintScreen"));

    // The first plane event brings up the generate screen; later ones only keep the hint away.
    int generateShows = 0;
    // Visibility alone cannot tell one showing from five, so the event is counted. The listener is
    // added before the first plane report, otherwise the showing that matters would be missed.
    Get<Portal::GameScreen>("GeneratePortal").ShowScreen.Add([&] { ++generateShows; });
    world.Tick();
    for (int i = 0; i < 5; ++i) {
        // Five separate reports of two planes each: the first brings up the generate screen, and
        // the other four must leave the count at one.
        world.ar().ReportNewPlanes(2);
        world.Tick();
        EXPECT_FALSE(Shown("HintScreen"));
        EXPECT_TRUE(Shown("GeneratePortal"));
    }
    EXPECT_EQ(generateShows, 1);
    TickFor(0.6);
    // The hint stopped being shown at the first report, but its alpha needs this time to run down
    // to zero.
    EXPECT_EQ(Get<engine::CanvasGroup>("HintScreen").alpha, 0.0f);

    // The button's third part sinks for 0.25 s, then the portal is generated.
    ASSERT_TRUE(Press("OpenPortalButton"));
    auto& press = Object("Press").transform();
    // The two waits lie on either side of the 0.25 s press: at 0.2 s the button must still be
    // there, at 0.3 s it must be gone and the portal generated.
    TickFor(0.2);
    EXPECT_TRUE(Object("OpenPortalButton").activeFlag());
    TickFor(0.1);
    EXPECT_FLOAT_EQ(press.localPosition.y, 0.1f);
    EXPECT_FALSE(Object("OpenPortalButton").activeFlag());
    EXPECT_FALSE(Shown("GeneratePortal"));
    EXPECT_TRUE(Shown("CaptureSection"));
    EXPECT_TRUE(Object("WalkThroughText").activeFlag());
    EXPECT_FALSE(Object("BookATourButton").activeFlag());
    // Ending the search has several parts: the finder stops, its trackables are switched off, and
    // the planes already found are hidden too, or they would stay drawn around the portal.
    EXPECT_FALSE(Get<platform::ARPlaneFinder>("AR Session Origin").enabled());
    EXPECT_FALSE(Get<platform::ARPlaneFinder>("AR Session Origin").trackablesVisible());
    for (const auto& plane : world.ar().planes()) EXPECT_FALSE(plane.visible);
    EXPECT_TRUE(Get<engine::MeshRenderer>("PortalPlane").enabled());
    EXPECT_TRUE(Get<engine::MeshCollider>("SkyDome").enabled());
    // The door plane and the dome's collider are on by now, but the stone frame has to wait for
    // the fire to finish.
    EXPECT_FALSE(Get<engine::MeshRenderer>("PortalStone").enabled());

    // The opening: fire video, then the stone frame while the dome fades in over 1 s.
    auto& fire = Get<engine::MeshRenderer>("PortalFire");
    ASSERT_TRUE(TickUntil([&] { return fire.enabled(); })) << "the fire video never played";
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    EXPECT_EQ(dome.GetFloat("_Opacity"), 0.0f);
    ASSERT_TRUE(TickUntil([&] { return Get<engine::MeshRenderer>("PortalStone").enabled(); }));
    // Taken on the first tick that shows the stone, which is when the dome begins to fade in.
    const double fadeStart = world.engine().time();
    EXPECT_FALSE(fire.enabled());
    ASSERT_TRUE(TickUntil([&] { return dome.GetFloat("_Opacity") >= 1.0f; }));
    // Both ends of the fade are seen just at tick boundaries, so the measured second may be off by
    // up to two ticks.
    EXPECT_NEAR(world.engine().time() - fadeStart, 1.0, 2.0 / 60.0);
}

// Even without instructions the onboarding screen stays up for the splash's whole time, because
// the splash is shown on it. The plane search may not start under it.
TEST_F(PortalFlow, WithoutInstructionsTheSearchStartsAsTheSplashBeginsToFade) {
    document["portal"]["instructions"]["isActive"] = false;
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    auto& planes = Get<platform::ARPlaneFinder>("AR Session Origin");
    // The splash gives up pointer input on the tick its fade begins, which makes this flag the
    // marker for that moment. The checks in the loop therefore cover the whole wait, and those
    // after it the very tick of the change.
    while (Get<engine::RawImage>("Splash").takesPointer) {
        EXPECT_TRUE(Shown("OnboardingScreen"));
        EXPECT_FALSE(planes.enabled());
        world.Tick();
    }
    EXPECT_FALSE(Shown("OnboardingScreen"));
    EXPECT_TRUE(planes.enabled());
    EXPECT_TRUE(Shown("HintScreen"));
}

TEST_F(PortalFlow, FetchesTheLaunchKeysConfigurationOrElseTheDeploymentDefault) {
    server.ServeText("/default.json", document.dump());
    // The default is set while the launch key is still stored, so the first half shows that the
    // key wins over a usable default and not merely that it works alone.
    engine::Settings::Current().Set(engine::setting::kPortalConfigUrl, Url("/default.json"));

    Load(document);
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); }));
    EXPECT_EQ(server.CountRequests(kDocumentPath), 1);
    EXPECT_EQ(server.CountRequests("/default.json"), 0);
    EXPECT_EQ(mediator().configURL, Url(kDocumentPath));

    // With the key gone, LoadScene starts the scene again and the setting is the one source left.
    world.store().DeleteKey(LaunchKeys::kConfigUrl);
    LoadScene();
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); }));
    EXPECT_EQ(server.CountRequests("/default.json"), 1);
    EXPECT_EQ(mediator().configURL, Url("/default.json"));
    EXPECT_TRUE(world.log().Contains(Url("/default.json")));
}

TEST_F(PortalFlow, WithoutAConfigurationUrlTheLogSaysWhichKeyOrSettingIsEmpty) {
    // The first row keeps a working default in the setting, so a wrong fallback would show up as a
    // request to the server. The second row leaves both sources without an address.
    const struct {
        bool keyStored;
        std::string setting;
        std::string logged;
    } cases[] = {
        {true, Url("/default.json"),
         "No portal configuration URL: the launch key \"kestro_config\" holds an empty text"},
        {false, "",
         "No portal configuration URL: the launch key \"kestro_config\" is absent and the setting " +
             std::string(engine::setting::kPortalConfigUrl) + " is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        engine::Settings::Current().Set(engine::setting::kPortalConfigUrl, c.setting);
        if (c.keyStored) world.store().SetString(LaunchKeys::kConfigUrl, "");
        else world.store().DeleteKey(LaunchKeys::kConfigUrl);
        // Without this the second row could pass on a message left by the first.
        world.log().Clear();
        LoadScene();
        // A second of running gives a wrongly started request time to reach the server before the
        // count is read.
        TickFor(1.0);
        EXPECT_TRUE(world.log().Contains(c.logged));
        EXPECT_EQ(server.CountRequests("/default.json"), 0) << "an empty stored text is not replaced by the default";
        EXPECT_FALSE(LoadingEnded());
    }
}

// One answer from the server and the start of the log line it must lead to; the rest of that line
// is left open because the check goes by prefix.
struct RefusedDocument {
    const char* name;
    int status;
    std::string body;
    const char* logged;
};

// gtest finds this by argument-dependent lookup and prints the case's name; without it the
// parameter would be shown as raw bytes.
void PrintTo(const RefusedDocument& document, std::ostream* out) { *out << document.name; }

class PortalRefusedDocument : public PortalSceneTest, public testing::WithParamInterface<RefusedDocument> {};

TEST_P(PortalRefusedDocument, LeavesTheLoadingScreenUpWithTheSlowConnectionWarning) {
    const auto& param = GetParam();
    server.ServeText(kDocumentPath, param.body, param.status);
    world.store().SetString(LaunchKeys::kConfigUrl, Url(kDocumentPath));
    LoadScene();
    auto& warning = Get<engine::Text>("InternetWarning");
    // Brackets the warning in time: still invisible at 3.9 s, fully opaque by 5 s.
    ASSERT_TRUE(TickUntil([&] { return world.engine().time() >= 3.9; }));
    EXPECT_EQ(warning.color.a, 0.0f);
    ASSERT_TRUE(TickUntil([&] { return world.log().ContainsPrefix(param.logged); }));
    // Waiting for the log line may already have passed the 5 s mark, so just the remainder is
    // added: a line that comes at 4.2 s leaves 0.8 s to run.
    if (world.engine().time() < 5.0) TickFor(5.0 - world.engine().time());
    EXPECT_EQ(warning.color.a, 1.0f);
    EXPECT_TRUE(Shown("LoadingScreen"));
    EXPECT_FALSE(Portal::Config::Instance->ConfigModel.has_value());
    // A refused document must stop the flow before the picture stage: no total is set and no
    // picture is asked for.
    EXPECT_EQ(Portal::ImageDownloader::Instance->TotalImages, 0);
    for (const auto& path : ImagePaths()) EXPECT_EQ(server.CountRequests(path), 0) << path;
}

// Each row is refused at a different point. The 404 carries valid JSON, so its status decides; the
// page of markup fails as JSON; a portal given as a string counts as absent and gives the same
// message as a missing one. In the last row the empty objects and the empty list count as present,
// which leaves the sponsor as the record to be named.
INSTANTIATE_TEST_SUITE_P(
    Documents, PortalRefusedDocument,
    testing::Values(RefusedDocument{"HttpError", 404, "{}", "404 Not Found"},
                    RefusedDocument{"NotJson", 200, "<html>maintenance</html>", "Model is null"},
                    RefusedDocument{"RecordOfTheWrongType", 200,
                                    R"({"global": {"crc": "a", "useCache": true}, "portal": "x"})",
                                    "The portal configuration lacks \"portal\""},
                    RefusedDocument{"NoPortal", 200, R"({"global": {"crc": "a", "useCache": true}})",
                                    "The portal configuration lacks \"portal\""},
                    RefusedDocument{"NoSponsor", 200,
                                    R"({"global": {}, "portal": {"bookATour": {}, "splash": {}, "instructions": {},
                                        "hotspots": []}})",
                                    "The portal configuration lacks \"portal.sponsor\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalFlow, ADocumentThatComesLateFindsTheWarningUpAndTheFlowGoesOn) {
    // Atomic because the handler waits on it outside the test's own thread, which meanwhile goes
    // on ticking the scene.
    std::atomic<bool> answer{false};
    // Dumped up front, so the handler reads a fixed text and not the JSON tree.
    const std::string body = document.dump();
    server.ServeHandler(kDocumentPath, [&](const content::RecordedRequest&) {
        // Held until the test lets it go (the safety deadline ends a failed test).
        for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
             !answer && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        content::Response response;
        response.body = body;
        return response;
    });
    world.store().SetString(LaunchKeys::kConfigUrl, Url(kDocumentPath));
    LoadScene();
    // Lies between 3.9 s, when the warning is still invisible, and 5 s, when it is opaque, so the
    // check asks for some alpha and not a full one.
    TickFor(4.6);
    EXPECT_GT(Get<engine::Text>("InternetWarning").color.a, 0.0f);
    EXPECT_TRUE(Shown("LoadingScreen"));

    answer = true;
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); }));
    // The splash's 3 s count from the end of loading, however late that came, so 3.1 s is enough
    // to see its fade begin.
    TickFor(3.1);
    EXPECT_FALSE(Get<engine::RawImage>("Splash").takesPointer);
}

TEST_F(PortalFlow, MoreImagesCountedThanRequestedNeverEndsLoading) {
    // One picture more than the document leads to, so the count of downloaded ones can reach
    // kImageCount but not the total.
    document["portal"]["totalNumberOfImages"] = kImageCount + 1;
    Load(document);
    // Waits until the real pictures are counted; otherwise the checks below could pass merely
    // because downloads were still under way.
    ASSERT_TRUE(TickUntil([this] {
        return world.log().Count("Downloading Image" + Url("/img/dome.png")) == 1 &&
               Portal::ImageDownloader::Instance->ImageDownloaded == kImageCount;
    }));
    // Longer than the 3 s splash, so a flow that had wrongly gone on would have started to fade it
    // by now.
    TickFor(5.0);
    EXPECT_TRUE(Shown("LoadingScreen"));
    EXPECT_FALSE(world.log().Contains("Downloaded All Images"));
    EXPECT_EQ(SplashAlpha(*this), 1.0f);
}

// The fixture's server stands in for a public one: the addresses its document names are held to
// the local-address rule, while the document's own server (taken as public) still serves.
class PortalFromAPublicServer : public PortalSceneTest {
protected:
    PortalFromAPublicServer() : PortalSceneTest(TakenAsPublic()) {}
    // Static because it is called while the base class is being constructed, before this object's
    // own part exists.
    static TestWorld::Options TakenAsPublic() {
        TestWorld::Options options = SmallScreen();
        options.takenAsPublic = {"127.0.0.1"};
        return options;
    }
    // Builds the exact refusal text once, so the picture and the clip are shown to be turned down
    // in the same words and by the same rule.
    static std::string Refusal(const std::string& url) {
        return "Refused: " + url +
               " (named by a document from a public address) leads to the local address 127.0.0.2, and a request "
               "that began at a public address never reaches loopback, link-local or private addresses";
    }
};

TEST_F(PortalFromAPublicServer, APictureAndAClipItNamesAtLocalAddressesAreRefusedByOneRuleAndLoadingEnds) {
    const std::string local = "https://127.0.0.2:" + std::to_string(server.port());
    const std::string picture = local + "/img/hotspots/stand.png";
    const std::string clip = local + "/media/silent_64x48_1s.mp4";
    document["portal"]["hotspots"][0]["imageURL"] = picture;
    // The clip matters here only when the dome is a video; with the flag set, the player has to
    // try to open it.
    document["portal"]["isSkydomeVideo"] = true;
    document["portal"]["skydomeVideo"] = clip;
    // A refused picture must still be counted, otherwise loading would wait for it without end and
    // this helper would fail.
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    EXPECT_TRUE(world.log().Contains("HTTP: " + Refusal(picture))) << ::testing::PrintToString(world.log().Texts());
    ASSERT_TRUE(TickUntil([&] { return world.log().Contains("HTTP: " + Refusal(clip)); }));
    ASSERT_TRUE(TickUntil([&] { return world.log().ContainsPrefix("VideoPlayer: cannot open " + clip); }));
    // The player wraps the reason in its own message, so the clip's address appears there several
    // times, with the refusal text at the end.
    EXPECT_TRUE(
        world.log().Contains("VideoPlayer: cannot open " + clip + ": cannot fetch " + clip + ": " + Refusal(clip)));
    EXPECT_EQ(server.CountRequests("/img/dome.png"), 1) << "the addresses at the public server itself load";
}

// Being inactive hides the two sponsor widgets but does not shorten the list of pictures. If the
// download were skipped, the count would stay one short of the document's total and loading would
// not end.
TEST_F(PortalFlow, AnInactiveSponsorIsHiddenButStillDownloadedAndCounted) {
    document["portal"]["sponsor"]["isActive"] = false;
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    EXPECT_EQ(server.CountRequests("/img/sponsor.png"), 1);
    EXPECT_FALSE(Object("HeaderSponsor").activeFlag());
    EXPECT_FALSE(Object("ShareScreenSponsor").activeFlag());
}

TEST_F(PortalFlow, TheWidgetsShowTheirImagesAndTheDoorGetsItsTexture) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    const auto& cache = Portal::ImageDownloader::SeverAssets;
    // Compared with the cache's own entry for the address, and the share screen's widget with the
    // same entry, so a widget that got another picture would be noticed.
    EXPECT_EQ(Get<engine::RawImage>("HeaderSponsor").texture, cache.at(Url("/img/sponsor.png")));
    EXPECT_EQ(Get<engine::RawImage>("ShareScreenSponsor").texture, cache.at(Url("/img/sponsor.png")));
    EXPECT_EQ(Get<engine::RawImage>("Headline").texture, cache.at(Url("/img/headline.png")));
    EXPECT_EQ(Get<engine::RawImage>("Generate").texture, cache.at(Url("/img/generate.png")));
    EXPECT_EQ(Get<engine::RawImage>("CaptureButton").texture, cache.at(Url("/img/capture.png")));
    // The file name is made from the device name that goes with the fixture's screen and the
    // format in the document; another screen size could ask for another file.
    EXPECT_EQ(Get<engine::RawImage>("Splash").texture, cache.at(Url("/img/splash/iphone67.png")));
    EXPECT_EQ(Get<engine::RawImage>("Instructions").texture, cache.at(Url("/img/instructions/iphone67.png")));
    // The door is a mesh and not a widget, so its picture goes into the material's main texture.
    EXPECT_EQ(Get<engine::MeshRenderer>("PortalDoor").material()->GetTexture("_MainTex"),
              cache.at(Url("/img/door.png")));
}

// A launch that finds most images in the disk store still waits for the one it must download:
// the image count is set before any cached image is counted.
TEST_F(PortalFlow, ASecondLaunchWaitsForTheImageThatWasNotStored) {
    // The missing picture leaves the first launch one short, with the others already in the disk
    // store for the second.
    server.Serve("/img/capture.png",
                 content::Response{.status = 404, .body = "gone", .contentType = "text/plain", .headers = {}});
    Load(document);
    ASSERT_TRUE(TickUntil([this] {
        return world.log().ContainsPrefix("404 Not Found- ") &&
               Portal::ImageDownloader::Instance->ImageDownloaded == kImageCount - 1;
    }));
    ASSERT_FALSE(LoadingEnded());

    server.ServeBytes("/img/capture.png", SolidPng(8, 8, {1, 2, 3, 255}), "image/png");
    // Forgets the first launch's requests, so the counts at the end belong to the second launch
    // alone.
    server.ClearRequests();
    LoadScene();
    // The moment the model is set is the critical one: stored pictures can be counted very
    // quickly, and loading must still be waiting for the one that has to be downloaded.
    ASSERT_TRUE(TickUntil([] { return Portal::Config::Instance->ConfigModel.has_value(); }));
    EXPECT_FALSE(LoadingEnded());
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); }));
    // The comparison gives true, or 1, for the capture picture and false, or 0, for the others:
    // one download and the rest from disk.
    for (const auto& path : ImagePaths()) EXPECT_EQ(server.CountRequests(path), path == "/img/capture.png") << path;
}

// Connections opened ahead of the document pay off only when its pictures must be fetched; on
// a launch that finds pictures stored they would be handshakes that delay the document itself.
TEST_F(PortalFlow, OnlyALaunchWithNothingStoredOpensConnectionsAheadOfItsDocument) {
    Load(document);
    // Connections opened ahead show up in ServerRequests, not among the requests for paths.
    // Waiting for one proves that the first launch does open them, without which the check at the
    // end would mean nothing.
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded() && !server.ServerRequests().empty(); }));

    // The same document from an origin of the same server that this client has not talked to.
    const std::string otherOrigin = "localhost:" + std::to_string(server.port());
    // The host name differs from the one used before, so this is a new origin although the server
    // is the same; a connection opened ahead to it would carry this name in its Host header.
    world.store().SetString(LaunchKeys::kConfigUrl, "https://" + otherOrigin + kDocumentPath);
    LoadScene();
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); }));
    // Requests are counted by path whatever the host, so both launches add to this number.
    EXPECT_EQ(server.CountRequests(kDocumentPath), 2);
    for (const auto& path : ImagePaths()) EXPECT_EQ(server.CountRequests(path), 1) << path << " comes from disk";
    for (const auto& warmUp : server.ServerRequests()) EXPECT_NE(warmUp.headers.at("Host"), otherOrigin);
}

TEST_F(PortalFlow, TheButtonsOpenTheirPagesAndBackHandsControlToTheHost) {
    document["portal"]["bookATour"]["cta"] = "";
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    mediator().OnClickBookATour();
    // An empty cta opens nothing at all, not an empty address.
    EXPECT_TRUE(world.app().openedUrls.empty());
    ASSERT_TRUE(Press("HeaderSponsor"));
    EXPECT_EQ(world.app().openedUrls, std::vector<std::string>{"https://sponsor.example/offer"});

    // Changes the model in place with no reload: the click handler reads the address when it is
    // called, so the next click must follow the new value.
    Portal::Config::Instance->ConfigModel->portal->bookATour->cta = "https://venue.example/tours";
    mediator().OnClickBookATour();
    EXPECT_EQ(world.app().openedUrls.back(), "https://venue.example/tours");

    // The calls into Java need their classes declared before Back is pressed. The log is cleared
    // so that the positions compared below come from this press.
    world.java().DeclareAllClasses();
    world.log().Clear();
    ASSERT_TRUE(Press("BackButton"));
    EXPECT_TRUE(world.app().quitRequested);
    const int pageEnd = world.log().IndexOf("[NativeAnalytics] Calling qvAnalyticaEndPageView: ");
    const int exit = world.log().IndexOf("Calling Exit Kestro");
    ASSERT_GE(pageEnd, 0);
    // The page view has to be closed before the app leaves. A missing exit line fails here too,
    // since its index would be negative and pageEnd is at least zero.
    EXPECT_GT(exit, pageEnd);
    // Calling back() on an empty list is undefined, so the test stops here if no Java call was
    // made.
    ASSERT_FALSE(world.java().calls().empty());
    const auto& quit = world.java().calls().back();
    // Quitting is the last call made to Java; one recorded after it would come when the host is
    // already closing the activity.
    EXPECT_EQ(quit.method, "quitKestroActivity");
}

}  // namespace
}  // namespace kestro::test
