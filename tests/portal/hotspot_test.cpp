/*
 * Tests how a touch on the dome picks a hotspot and what the panel opened for it does. The
 * parameterised cases call DidHitHotspot on a bare scene with a model built from numbers; the
 * others load the portal scene and act through touches, screen taps and button presses, then read
 * the panels, the log and the opened URLs. They share the configuration model, which some tests
 * edit in place, and the controller's hotspotIndex and prevHotspotIndex. Most effects appear in a
 * tick, so the usual order is to act, tick and then look.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/hotspot_controller.h"
#include "kestro/portal/hotspot_view.h"
#include "kestro/portal/portal_camera_controller.h"
#include "portal/portal_scene_fixture.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

// Centre of a hotspot's square, whose half side is the case's threshold. HitCase uses the same
// type for the touched point.
struct Square {
    float u, v;
};

struct HitCase {
    const char* name;
    float threshold;
    std::vector<Square> hotspots;
    Square touch;
    int expected;  // index that matches, or -1
};

// googletest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const HitCase& hit, std::ostream* out) { *out << hit.name; }

// Loads just a Config and a HotspotController, with no dome, camera or panels, so the lookup is
// tested on numbers alone.
class HotspotSquares : public testing::TestWithParam<HitCase> {
protected:
    HotspotSquares() : engine(engine::Services{}) {
        // Runs during LoadSceneNow, not at registration: controller is null and the Config
        // component does not exist until then, so the model is filled in after the load.
        engine.RegisterScene(1, "Hotspots", [this](engine::Scene& scene) {
            scene.CreateGameObject("Config").AttachComponent<Portal::Config>();
            controller = &scene.CreateGameObject("Hotspots").AttachComponent<Portal::HotspotController>();
        });
        engine.LoadSceneNow(1);
        Portal::ConfigModel model;
        model.portal.emplace();
        model.portal->hotspotTreshold = GetParam().threshold;
        model.portal->hotspots.emplace();
        for (const auto& square : GetParam().hotspots) {
            Portal::hotspotComponent hotspot;
            hotspot.u = square.u;
            hotspot.v = square.v;
            model.portal->hotspots->push_back(hotspot);
        }
        Portal::Config::Instance->ConfigModel = model;
    }

    engine::Engine engine;
    Portal::HotspotController* controller = nullptr;
};

TEST_P(HotspotSquares, TheFirstSquareThatStrictlyHoldsTheTouchWins) {
    const auto& param = GetParam();
    // Seven is not a valid index in any case, as the longest list has three hotspots, so the old
    // value can be followed. A hit moves it to prevHotspotIndex; a miss leaves it in place and
    // prevHotspotIndex at -1. In OnlyTheLaterHolds, index 7 and previous -1 become 1 and 7.
    controller->hotspotIndex = 7;
    const bool hit = controller->DidHitHotspot(param.touch.u, param.touch.v);
    EXPECT_EQ(hit, param.expected >= 0);
    EXPECT_EQ(controller->hotspotIndex, hit ? param.expected : 7);
    EXPECT_EQ(controller->prevHotspotIndex, hit ? 7 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, HotspotSquares,
    testing::Values(
        HitCase{"Centre", 0.25f, {{0.5f, 0.5f}}, {0.5f, 0.5f}, 0},
        HitCase{"ThresholdZeroNeverMatches", 0.0f, {{0.5f, 0.5f}}, {0.5f, 0.5f}, -1},
        HitCase{"UpperUBoundIsOutside", 0.25f, {{0.5f, 0.5f}}, {0.75f, 0.5f}, -1},
        HitCase{"LowerUBoundIsOutside", 0.25f, {{0.5f, 0.5f}}, {0.25f, 0.5f}, -1},
        HitCase{"UpperVBoundIsOutside", 0.25f, {{0.5f, 0.5f}}, {0.5f, 0.75f}, -1},
        HitCase{"JustInsideTheBound", 0.25f, {{0.5f, 0.5f}}, {0.7499f, 0.2501f}, 0},
        HitCase{"OverlapGoesToTheEarlier", 0.1f, {{0.2f, 0.2f}, {0.3f, 0.3f}, {0.25f, 0.25f}}, {0.25f, 0.25f}, 0},
        HitCase{"OnlyTheLaterHolds", 0.1f, {{0.2f, 0.2f}, {0.3f, 0.3f}}, {0.35f, 0.35f}, 1},
        HitCase{"NoWrapAtTheSeam", 0.05f, {{0.01f, 0.5f}}, {0.99f, 0.5f}, -1},
        HitCase{"NearTheSeamOnItsOwnSide", 0.05f, {{0.01f, 0.5f}}, {0.001f, 0.5f}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A part of a panel's face: its picture, video or close button.
engine::GameObject& Part(engine::GameObject& panel, const std::string& name) {
    engine::Transform* face = panel.transform().Find("Face");
    engine::Transform* part = face ? face->Find(name) : nullptr;
    // Throws instead of returning null, so a renamed part fails the test with its name. Inactive
    // parts must be found as well, since callers ask for their activeFlag.
    if (!part) throw std::runtime_error("the panel has no " + name);
    return part->gameObject();
}

// Inside the dome and aside from the door: the whole dome is drawn around the user, no
// hotspot behind the door's opening (where the camera view shows).
class HotspotScene : public PortalSceneTest {
protected:
    void SetUp() override {
        // A fatal failure in a helper ends only the helper; the macro makes it end SetUp too, and
        // googletest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
        WalkIn();
        auto& camera = Object("AR Camera").transform();
        camera.SetPosition(camera.position() + Object("PortalPlane").transform().right() * 2.0f);
        // The move needs a tick before the stencil value can be checked for the new position.
        world.Tick(engine::Engine::kFixedDeltaTime);
        ASSERT_EQ(Get<engine::MeshRenderer>("SkyDome").material()->GetInt("_StencilComp"),
                  Portal::PortalCameraController::kStencilInside)
            << "not inside the dome";
        // Cleared so that the log checks see only what the test itself causes.
        world.log().Clear();
    }
    Portal::HotspotController& controller() { return Only<Portal::HotspotController>(); }
    // The open panels: children of the panel parent that are still alive.
    std::vector<engine::GameObject*> Panels() {
        std::vector<engine::GameObject*> panels;
        for (auto* child : Object("HotspotPanels").transform().children()) panels.push_back(&child->gameObject());
        return panels;
    }
    // Throws unless exactly one panel is open, so each use also checks that panels do not pile up.
    // The reference dies with the panel: fetch it anew after a touch that may replace it, or hold
    // an engine::Ref.
    engine::GameObject& Panel() {
        const auto panels = Panels();
        if (panels.size() != 1) throw std::runtime_error(std::to_string(panels.size()) + " panels open");
        return *panels.front();
    }
};

TEST_F(HotspotScene, ATouchOnTheDomeOutsideEveryHotspotOpensNothing) {
    TouchDome(0.1f, 0.2f);
    // The logged hit shows that the touch reached the dome, so the missing panel is due to the
    // hotspot lookup and not to a ray that went astray.
    EXPECT_TRUE(world.log().Contains("Raycast hit: SkyDome"));
    EXPECT_TRUE(Panels().empty());
    EXPECT_EQ(controller().hotspotIndex, -1);
}

TEST_F(HotspotScene, AnImageWithAWebsiteShowsItsPictureAndATapOpensThePage) {
    std::vector<std::string> clicked;
    controller().HotspotClicked.Add([&](const Portal::hotspotComponent& h) { clicked.push_back(*h.contentType); });
    TouchDome(0.25f, 0.5f);
    auto& panel = Panel();
    EXPECT_EQ(clicked, std::vector<std::string>{"image"});
    EXPECT_EQ(controller().hotspotIndex, 0);
    EXPECT_TRUE(controller().isHotspotActive);
    EXPECT_EQ(panel.transform().localScale, glm::vec3(0.8f));
    EXPECT_EQ(panel.FindComponentBelow<engine::Canvas>()->worldCamera, &Get<engine::Camera>("AR Camera"));
    auto& picture = Part(panel, "Picture");
    EXPECT_TRUE(picture.activeFlag());
    EXPECT_FALSE(Part(panel, "Video").activeFlag());
    EXPECT_EQ(picture.FindComponent<engine::RawImage>()->texture,
              Portal::ImageDownloader::SeverAssets.at(Url("/img/hotspots/stand.png")));
    // The fade-in must be over by 0.6 s; a later test waits as long before it taps the panel.
    TickFor(0.6);
    EXPECT_EQ(panel.FindComponent<engine::CanvasGroup>()->alpha, 1.0f);

    // Where the finger touched the dome, kept upright and turned to the user as the user moves.
    EXPECT_LT(glm::distance(panel.transform().position(), DomePoint(0.25f, 0.5f)), 0.1f);
    auto& camera = Object("AR Camera").transform();
    camera.SetPosition({-1.0f, 1.7f, 0.5f});
    world.Tick(engine::Engine::kFixedDeltaTime);
    // Height is dropped because the panel turns about the vertical only. The dot product of two
    // unit vectors is the cosine of the angle between them, so the tolerance of 1e-4 allows about
    // 0.8 degrees.
    glm::vec3 toCamera = camera.position() - panel.transform().position();
    toCamera.y = 0.0f;
    EXPECT_NEAR(glm::dot(panel.transform().forward(), glm::normalize(toCamera)), 1.0f, 1e-4f);
    EXPECT_NEAR(panel.transform().up().y, 1.0f, 1e-5f);

    ASSERT_TRUE(picture.FindComponent<engine::Button>()->Press());
    EXPECT_TRUE(
        world.log().Contains("[NativeAnalytics] Calling qvAnalyticsTrackCustomWithResource: V, , AR_PORTAL_IMAGE, "
                             "https://venue.example/stands"));
    EXPECT_EQ(world.app().openedUrls, std::vector<std::string>{"https://venue.example/stands"});
    // Opening the page leaves the same panel standing; it is neither closed nor replaced.
    EXPECT_EQ(&Panel(), &panel);
}

TEST_F(HotspotScene, AnImageWithoutAWebsiteCannotBeTapped) {
    TouchDome(0.75f, 0.5f);
    auto& picture = Part(Panel(), "Picture");
    EXPECT_EQ(picture.FindComponent<engine::RawImage>()->texture,
              Portal::ImageDownloader::SeverAssets.at(Url("/img/hotspots/trophy.png")));
    // The picture keeps its button, but the button refuses the press.
    EXPECT_FALSE(picture.FindComponent<engine::Button>()->Press());
    EXPECT_TRUE(world.app().openedUrls.empty());
}

TEST_F(HotspotScene, AVideoIsReportedPlaysAndFadesTheBackgroundAudioForGood) {
    auto& audio = Get<platform::AudioSource>("PortalMediator");
    audio.Play();
    TouchDome(0.5f, 0.5f);
    auto& panel = Panel();
    EXPECT_TRUE(
        world.log().Contains("[NativeAnalytics] Calling qvAnalyticsTrackCustomWithResource: V, , AR_PORTAL_VIDEO, " +
                             Url("/media/silent_64x48_1s.mp4")));
    auto& video = *Part(panel, "Video").FindComponent<platform::VideoPlayer>();
    EXPECT_FALSE(Part(panel, "Picture").activeFlag());
    EXPECT_TRUE(video.gameObject().activeFlag());
    // Brackets the fade: still audible after 0.25 s, silent after 0.55 s in all. A cut to zero at
    // once would fail the first check, a slower fade the second.
    TickFor(0.25);
    EXPECT_GT(audio.volume, 0.0f);
    TickFor(0.3);
    EXPECT_EQ(audio.volume, 0.0f);
    // Playback has no fixed starting time, so this waits for the condition and not for a set
    // number of ticks.
    ASSERT_TRUE(TickUntil([&] { return video.isPlaying(); })) << "the hotspot video never played";

    ASSERT_TRUE(Part(panel, "CloseButton").FindComponent<engine::Button>()->Press());
    // A full second in which the volume could climb again if closing the panel brought the audio
    // back.
    TickFor(1.0);
    EXPECT_EQ(audio.volume, 0.0f);
}

TEST_F(HotspotScene, AWebsiteOpensAtOnceAndLeavesAnEmptyPanel) {
    // The touch itself opens the page, with no tap on a picture. The panel still counts as open,
    // so Panel() finds it although its three parts are inactive.
    TouchDome(0.5f, 0.8f);
    auto& panel = Panel();
    EXPECT_TRUE(world.log().Contains(
        "[NativeAnalytics] Calling qvAnalyticsTrackCustomWithResource: QVURL_LAUNCH, https://venue.example/history, "
        "AR_PORTAL, "));
    EXPECT_EQ(world.app().openedUrls, std::vector<std::string>{"https://venue.example/history"});
    for (const char* part : {"Picture", "Video", "CloseButton"}) EXPECT_FALSE(Part(panel, part).activeFlag()) << part;
}

TEST_F(HotspotScene, AHotspotWithoutContentOrScaleOpensAnEmptyPanelAtItsOwnScale) {
    TouchDome(0.25f, 0.2f);
    auto& panel = Panel();
    EXPECT_EQ(panel.transform().localScale, glm::vec3(1.0f));
    EXPECT_EQ(Part(panel, "Picture").FindComponent<engine::RawImage>()->texture, nullptr);
    EXPECT_TRUE(Part(panel, "Video").FindComponent<platform::VideoPlayer>()->url.empty());
    EXPECT_TRUE(world.app().openedUrls.empty());
    EXPECT_FALSE(world.log().ContainsPrefix("[NativeAnalytics]"));
    // Unlike for a website, the close button stays active, so the empty panel can be dismissed.
    EXPECT_TRUE(Part(panel, "CloseButton").activeFlag());
}

TEST_F(HotspotScene, APictureOrVideoPanelIsMaskedLikeTheDome) {
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    // Looks the panel up at each call, because the second touch replaces it.
    const auto stencilOf = [&](const char* part) {
        return Part(Panel(), part).FindComponent<engine::RawImage>()->material->GetInt("_StencilComp");
    };
    TouchDome(0.5f, 0.8f);  // a website: nothing of it is shown, nothing is masked
    // Set by hand to a value other than the one expected of the website's picture, so a panel that
    // copied the dome here would be caught. Each change to the dome is followed by a tick, in
    // which a picture or video panel takes the value over.
    dome.SetInt("_StencilComp", Portal::PortalCameraController::kStencilInside);
    world.Tick(engine::Engine::kFixedDeltaTime);
    EXPECT_EQ(stencilOf("Picture"), Portal::PortalCameraController::kStencilOutside);

    TouchDome(0.25f, 0.5f);
    world.Tick(engine::Engine::kFixedDeltaTime);
    EXPECT_EQ(stencilOf("Picture"), Portal::PortalCameraController::kStencilInside);
    EXPECT_EQ(stencilOf("Video"), Portal::PortalCameraController::kStencilInside);
    dome.SetInt("_StencilComp", Portal::PortalCameraController::kStencilOutside);
    world.Tick(engine::Engine::kFixedDeltaTime);
    EXPECT_EQ(stencilOf("Picture"), Portal::PortalCameraController::kStencilOutside);
}

TEST_F(HotspotScene, OnePanelAtATime) {
    TouchDome(0.25f, 0.5f);
    // An engine::Ref turns false once its object is destroyed, so the test can ask later whether
    // this panel is gone; a raw pointer would just dangle.
    engine::Ref<engine::GameObject> first(&Panel());

    TouchDome(0.25f, 0.52f);  // the same hotspot again
    EXPECT_EQ(&Panel(), first.get());

    TouchDome(0.75f, 0.5f);
    EXPECT_FALSE(first);
    // The touch replaces the panel and shifts the indices: 2 is now open, and 0 becomes the
    // previous one.
    EXPECT_EQ(controller().hotspotIndex, 2);
    EXPECT_EQ(controller().prevHotspotIndex, 0);
    engine::Ref<engine::GameObject> second(&Panel());

    TouchDome(0.1f, 0.2f);  // the dome outside every hotspot
    EXPECT_EQ(&Panel(), second.get());

    ASSERT_TRUE(Part(*second, "CloseButton").FindComponent<engine::Button>()->Press());
    EXPECT_FALSE(second);
    EXPECT_FALSE(controller().isHotspotActive);
    // Closing resets both indices. A touch on the hotspot that is already open is ignored, so
    // without the reset the next touch on hotspot 2 would open nothing.
    EXPECT_EQ(controller().hotspotIndex, -1);
    EXPECT_EQ(controller().prevHotspotIndex, -1);

    TouchDome(0.75f, 0.5f);  // the same hotspot opens again after closing
    EXPECT_EQ(controller().hotspotIndex, 2);
    EXPECT_EQ(Panels().size(), 1u);
}

TEST_F(HotspotScene, AHeldFingerSlidingAcrossTheDomeOpensEachHotspotItEnters) {
    std::vector<int> opened;
    // Reads hotspotIndex during the callback, so the controller has to set the index before it
    // raises HotspotClicked.
    controller().HotspotClicked.Add(
        [&](const Portal::hotspotComponent&) { opened.push_back(controller().hotspotIndex); });
    // Sixty-one touches from u 0.20 to 0.80 in steps of 0.01, along the row where hotspots 0, 1
    // and 2 lie near 0.25, 0.5 and 0.75. Several steps fall in each square, yet each may fire only
    // on entry: a repeat would show as 0, 0, 1, 2, for example.
    for (int step = 0; step <= 60; ++step) TouchDome(0.2f + 0.01f * static_cast<float>(step), 0.5f, false);
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Panels().size(), 1u);
}

TEST_F(HotspotScene, OnlyTheDomeLayerIsTestedAndOnlyTheTaggedDomeCounts) {
    const glm::vec3 eye = Object("AR Camera").transform().position();
    const auto blocker = [&](int layer) -> engine::GameObject& {
        auto& block = scene().CreateGameObject("Blocker");
        block.layer = layer;
        // One unit from the eye on the line to the dome point. The box, 0.5 wide, lies across the
        // ray but does not hold the eye, as its corners are only about 0.43 from its centre.
        block.transform().SetPosition(eye + glm::normalize(DomePoint(0.5f, 0.5f) - eye));
        block.AttachComponent<engine::BoxCollider>().size = glm::vec3(0.5f);
        return block;
    };
    auto& elsewhere = blocker(0);
    TouchDome(0.5f, 0.5f);
    EXPECT_EQ(Panels().size(), 1u) << "a box on another layer stopped the touch";
    engine::Destroy(&elsewhere);
    // Prepares the second half: with no panel open and hotspotIndex back at -1, the same touch
    // would open the hotspot again unless the next box stops it.
    ASSERT_TRUE(Part(Panel(), "CloseButton").FindComponent<engine::Button>()->Press());

    // This box is the first thing the ray meets on the tested layer. It lacks the dome's tag, so
    // the touch ends there: nothing opens, nothing is logged, and the dome behind is not tried.
    blocker(Portal::HotspotController::kDomeLayer);
    world.log().Clear();
    TouchDome(0.5f, 0.5f);
    EXPECT_TRUE(Panels().empty()) << "a box on the dome's layer without its tag let the touch through";
    EXPECT_FALSE(world.log().ContainsPrefix("Raycast hit: "));
}

using HotspotsBeforeThePortal = PortalSceneTest;

TEST_F(HotspotsBeforeThePortal, TouchesOpenNothingUntilThePortalIsGenerated) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilReadyToGenerate(document));
    // A touch that merely missed every hotspot would still log its hit on the dome; the check on
    // the log shows that this one is dropped earlier.
    TouchDome(0.25f, 0.5f);
    EXPECT_TRUE(Object("HotspotPanels").transform().children().empty());
    EXPECT_FALSE(world.log().ContainsPrefix("Raycast hit: "));
}

// A finger down and up at a screen point, a frame each.
void Tap(kestro::test::TestWorld& world, glm::vec2 point) {
    // Down for one tick, up for the next, and left up, so that taps in a row are separate presses.
    world.engine().input().SetPointer(true, point);
    world.Tick(engine::Engine::kFixedDeltaTime);
    world.engine().input().SetPointer(false);
    world.Tick(engine::Engine::kFixedDeltaTime);
}

// On-screen controls do not take touches from the dome: a finger on the capture control, with a
// hotspot lying under it, presses the control and opens the hotspot.
TEST_F(HotspotScene, ATouchOnAControlOverAHotspotPressesItAndOpensTheHotspot) {
    const glm::vec2 screen{world.app().screenWidth(), world.app().screenHeight()};
    // Stays an empty rectangle if no drawn control has the name, which the assertion below then
    // reports.
    ScreenRect capture{};
    for (const auto& control : DrawnControls(scene(), screen))
        if (control.name == "CaptureButton") capture = control.rect;
    ASSERT_GT(capture.max.x, capture.min.x) << "the capture control is not drawn";
    const glm::vec2 finger = (capture.min + capture.max) * 0.5f;
    // Hotspots are placed in the dome's texture coordinates, so casting the finger's own ray gives
    // the u and v that put a hotspot's centre exactly under it.
    engine::RaycastHit under;
    ASSERT_TRUE(engine::Physics::Raycast(Get<engine::Camera>("AR Camera").RayThroughScreen(finger), under,
                                         engine::Physics::Infinity, Portal::HotspotController::kDomeLayerMask));
    // The first hotspot moved to the dome's point under the control.
    auto& first = (*Portal::Config::Instance->ConfigModel->portal->hotspots)[0];
    // Changed in the live model after the scene has loaded: this works only as long as the
    // controller reads the hotspots at touch time and keeps no copy of its own.
    first.u = under.textureCoord.x;
    first.v = under.textureCoord.y;

    Tap(world, finger);
    EXPECT_EQ(controller().hotspotIndex, 0);
    EXPECT_EQ(Panels().size(), 1u) << "the touch did not reach the dome under the control";
    EXPECT_TRUE(world.TickUntil([&] { return Shown("ShareScreen"); })) << "the control did not take the press";
}

// The panel stands in front of the dome: a touch on it is the panel's, never the dome's.
TEST_F(HotspotScene, TouchesOnAPanelReachItsControlsAndNotTheDomeBehind) {
    TouchDome(0.25f, 0.5f);
    engine::Ref<engine::GameObject> panel(&Panel());
    TickFor(0.6);
    const auto& camera = Get<engine::Camera>("AR Camera");
    // Goes from the part's local units to the world and then to pixels, so that a tap lands where
    // the part is drawn.
    auto onScreen = [&](const engine::Transform& part, glm::vec2 local) {
        return glm::vec2(camera.ScreenPointOf(part.ToWorldPoint(glm::vec3(local, 0.0f))));
    };

    // The picture (with its page) lies over the dome's other hotspots: its link opens, nothing else.
    world.log().Clear();
    Tap(world, onScreen(Part(*panel, "Picture").transform(), {0.0f, 0.0f}));
    EXPECT_EQ(world.app().openedUrls, std::vector<std::string>{"https://venue.example/stands"});
    EXPECT_FALSE(world.log().Contains("Raycast hit: SkyDome"));
    EXPECT_EQ(&Panel(), panel.get());

    // The close control stands on the face's top right corner, above it.
    const auto& close = *Part(*panel, "CloseButton").FindComponent<engine::LayoutBox>();
    // The point computed below is right only for a control anchored at the face's top right
    // corner, hence the check.
    ASSERT_EQ(close.anchorLow, glm::vec2(1.0f));
    const float side = close.sizeBeyondAnchors.x;
    // The face is 160 by 90 units with its origin in the middle, so its corner is (80, 45). The
    // control reaches one side to the left of it and one side up: with a side of 20, its centre
    // would be (70, 55).
    Tap(world, onScreen(*panel->transform().Find("Face"), glm::vec2(80.0f - side * 0.5f, 45.0f + side * 0.5f)));
    EXPECT_FALSE(panel) << "the close control did not close the panel";
    EXPECT_FALSE(controller().isHotspotActive);
}

// Masked like the dome, the whole panel, its close control included, is drawn only where the
// dome is: outside the portal, through the door, never over the camera view.
TEST_F(HotspotScene, ThePanelsCloseControlIsMaskedLikeTheDome) {
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    // -1 for a graphic drawn unmasked.
    const auto stencilOf = [](const engine::Graphic* graphic) {
        return graphic && graphic->material ? graphic->material->GetInt("_StencilComp") : -1;
    };
    const auto closeStencils = [&] {
        auto& close = Part(Panel(), "CloseButton");
        return std::vector<int>{stencilOf(close.FindComponent<engine::Image>()),
                                stencilOf(close.transform().Find("Label")->gameObject().FindComponent<engine::Text>())};
    };
    TouchDome(0.25f, 0.2f);  // a hotspot without content: only its close control shows
    // Two different values in turn, so a stencil fixed when the panel was made could pass one
    // round at most.
    for (int stencil :
         {Portal::PortalCameraController::kStencilInside, Portal::PortalCameraController::kStencilOutside}) {
        dome.SetInt("_StencilComp", stencil);
        world.Tick(engine::Engine::kFixedDeltaTime);
        // Parentheses make two copies of the value, one for the button's image and one for its
        // label; braces would make the list 2, stencil.
        EXPECT_EQ(closeStencils(), std::vector<int>(2, stencil));
    }
}

// Opened by a touch at the edge of the view, a panel is moved in until it is whole on the
// screen, and its close control is a 48 dp touch target (126 units of the 1080x1920 reference).
TEST_F(HotspotScene, APanelOpenedAtTheEdgeIsWholeOnTheScreenWithACloseControlAFingerCanHit) {
    // At the reference size one unit is one pixel, so the 126 units can be compared directly with
    // a distance on the screen.
    world.app().SetScreenSize(1080, 1920);
    world.Tick(engine::Engine::kFixedDeltaTime);
    const glm::vec2 screen{1080.0f, 1920.0f};
    const auto& camera = Get<engine::Camera>("AR Camera");
    const glm::vec2 edge{20.0f, 700.0f};
    engine::RaycastHit under;
    ASSERT_TRUE(engine::Physics::Raycast(camera.RayThroughScreen(edge), under, engine::Physics::Infinity,
                                         Portal::HotspotController::kDomeLayerMask));
    auto& first = (*Portal::Config::Instance->ConfigModel->portal->hotspots)[0];
    first.u = under.textureCoord.x;
    first.v = under.textureCoord.y;
    Tap(world, edge);
    auto& panel = Panel();
    // One more tick after the tap, so the panel has been moved in before it is measured.
    world.Tick();

    const auto& face = *panel.transform().Find("Face");
    const auto onScreen = [&](glm::vec2 local) {
        return glm::vec2(camera.ScreenPointOf(face.ToWorldPoint(glm::vec3(local, 0.0f))));
    };
    // Left centred on the touch at x 20, a face wider than 40 px would stick out at the left. The
    // pixel of slack on each side absorbs rounding.
    for (const glm::vec2 corner :
         {glm::vec2(-80.0f, -45.0f), glm::vec2(80.0f, -45.0f), glm::vec2(80.0f, 45.0f), glm::vec2(-80.0f, 45.0f)}) {
        const glm::vec2 p = onScreen(corner);
        EXPECT_GE(p.x, -1.0f) << "cut off at the left";
        EXPECT_LE(p.x, screen.x + 1.0f) << "cut off at the right";
        EXPECT_GE(p.y, -1.0f);
        EXPECT_LE(p.y, screen.y + 1.0f);
    }
    const float side = Part(panel, "CloseButton").FindComponent<engine::LayoutBox>()->sizeBeyondAnchors.x;
    // Measures the control's top edge as projected, so the panel's scale, distance and tilt all
    // count in the width.
    const float drawn = glm::distance(onScreen({80.0f - side, 45.0f + side}), onScreen({80.0f, 45.0f + side}));
    EXPECT_GE(drawn, 126.0f - 1.0f) << "the close control is " << drawn << " px wide";
}

// Once the user has walked back out, the dome and a panel left open in it are seen only
// through the door: a touch reaches them only inside the door's outline as drawn on the screen.
class HotspotsFromOutside : public PortalSceneTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
        panel = &LeavePanelBehindTheDoor();
        // Guards the setup: the tests below mean something only while the dome is masked as seen
        // from outside.
        ASSERT_EQ(Get<engine::MeshRenderer>("SkyDome").material()->GetInt("_StencilComp"),
                  Portal::PortalCameraController::kStencilOutside)
            << "not outside the dome";
        world.log().Clear();
    }

    engine::Camera& camera() { return Get<engine::Camera>("AR Camera"); }
    // Here world is the point to project and hides the fixture's member of that name.
    glm::vec2 OnScreen(const glm::vec3& world) { return glm::vec2(camera().ScreenPointOf(world)); }
    // The door's opening (1 by 2 m, in its local x-z plane) as the camera draws it.
    bool InsideTheDoor(glm::vec2 point) {
        const auto& door = Object("PortalPlane").transform();
        const glm::vec2 corners[] = {
            OnScreen(door.ToWorldPoint({-0.5f, 0.0f, -1.0f})), OnScreen(door.ToWorldPoint({-0.5f, 0.0f, 1.0f})),
            OnScreen(door.ToWorldPoint({0.5f, 0.0f, 1.0f})), OnScreen(door.ToWorldPoint({0.5f, 0.0f, -1.0f}))};
        // The corners run around the outline, so a point inside lies on the same side of all four
        // edges. The sign of the cross product gives the side, and either winding works because
        // only a change of sign rejects. For corners (0,0), (0,2), (2,2), (2,0), the point (1,1)
        // gives -2 four times and is inside; (3,1) gives -6, -2, then +2 and is outside. A point
        // exactly on an edge counts as -1.
        int sign = 0;
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 edge = corners[(i + 1) % 4] - corners[i];
            const glm::vec2 to = point - corners[i];
            const int side = edge.x * to.y - edge.y * to.x > 0.0f ? 1 : -1;
            if (sign != 0 && side != sign) return false;
            sign = side;
        }
        return true;
    }
    // Moves the third hotspot (a picture without a page) to the dome point under the screen
    // point, and the first (whose panel is open) off to the dome's other side.
    void PutHotspotUnder(glm::vec2 point) {
        // Casts the ray directly in the physics, which knows nothing of the door's outline, so the
        // dome is found even where a touch must not reach it.
        engine::RaycastHit under;
        ASSERT_TRUE(engine::Physics::Raycast(camera().RayThroughScreen(point), under, engine::Physics::Infinity,
                                             Portal::HotspotController::kDomeLayerMask));
        auto& hotspots = *Portal::Config::Instance->ConfigModel->portal->hotspots;
        hotspots[2].u = under.textureCoord.x;
        hotspots[2].v = under.textureCoord.y;
        // Half a turn away, wrapped into 0 to 1: 0.8 becomes 0.3, and 0.2 becomes 0.7. Were the
        // first hotspot left under the point, it would win over the third, since the earlier index
        // is matched first.
        hotspots[0].u = std::fmod(under.textureCoord.x + 0.5f, 1.0f);
    }
    Portal::HotspotController& controller() { return Only<Portal::HotspotController>(); }

    // Turns false when the panel is destroyed, which the tests use to see whether it is still
    // open.
    engine::Ref<engine::GameObject> panel;
};

TEST_F(HotspotsFromOutside, BehindTheWallNeitherThePanelNorTheDomeTakesATouch) {
    // Outside, on the other side of the door's axis from the panel.
    const glm::vec3 picture = Part(*panel, "Picture").transform().position();
    StandAt(BeforeTheDoor(4.0f, -3.0f), picture);
    const glm::vec2 onPanel = OnScreen(picture);
    ASSERT_FALSE(InsideTheDoor(onPanel)) << "the panel is seen through the door from here";
    const glm::vec2 onDome{world.app().screenWidth() * 0.5f, world.app().screenHeight() * 0.9f};
    ASSERT_FALSE(InsideTheDoor(onDome));
    // With no hotspot under that point, a touch would open nothing in any case and the check would
    // prove nothing.
    ASSERT_NO_FATAL_FAILURE(PutHotspotUnder(onDome));

    Tap(world, onPanel);
    EXPECT_TRUE(world.app().openedUrls.empty()) << "the hidden panel opened its page";
    Tap(world, onDome);
    // Index 0 belongs to the panel left open by SetUp; a touch taken by the dome would have made
    // it 2.
    EXPECT_EQ(controller().hotspotIndex, 0) << "a hotspot on the hidden dome opened";
    EXPECT_EQ(Object("HotspotPanels").transform().children().size(), 1u);
    EXPECT_TRUE(panel);
    EXPECT_FALSE(world.log().ContainsPrefix("Raycast hit: "));
}

TEST_F(HotspotsFromOutside, ThroughTheDoorThePanelAndTheDomeTakeTouches) {
    // Outside, on the line from the panel through the middle of the door.
    auto& picture = Part(*panel, "Picture").transform();
    const glm::vec3 door = Object("PortalPlane").transform().position();
    // The direction runs from the picture to the door, and the user stands 4 units further along
    // it, so the eye, the middle of the door and the picture are in one line.
    StandAt(door + glm::normalize(door - picture.position()) * 4.0f, picture.position());
    const glm::vec2 onPanel = OnScreen(picture.position());
    ASSERT_TRUE(InsideTheDoor(onPanel));
    Tap(world, onPanel);
    EXPECT_EQ(world.app().openedUrls, std::vector<std::string>{"https://venue.example/stands"});

    // Halfway between the panel's right edge and the door's, on the dome seen through the door.
    const auto& face = *panel->transform().Find("Face");
    // Which local side of the face appears on the right depends on how the panel is turned, so
    // both are projected and the larger x is taken. With that edge at 600 and the door's at 700,
    // the touch goes to 650. If the panel reached well past the door, the midpoint would fall
    // outside the opening and the assertion below would stop the test.
    const float panelEdge = OnScreen(face.ToWorldPoint({-80.0f, 0.0f, 0.0f})).x;
    const float panelOther = OnScreen(face.ToWorldPoint({80.0f, 0.0f, 0.0f})).x;
    const float doorEdge = OnScreen(Object("PortalPlane").transform().ToWorldPoint({0.5f, 0.0f, 0.0f})).x;
    const glm::vec2 onDome{(std::max(panelEdge, panelOther) + doorEdge) * 0.5f, onPanel.y};
    ASSERT_TRUE(InsideTheDoor(onDome));
    ASSERT_NO_FATAL_FAILURE(PutHotspotUnder(onDome));
    Tap(world, onDome);
    EXPECT_EQ(controller().hotspotIndex, 2) << "the hotspot seen through the door did not open";
    EXPECT_FALSE(panel) << "the panel of the first hotspot is still open";
}

}  // namespace
}  // namespace kestro::test
