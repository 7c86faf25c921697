/*
 * Renders the portal scene offscreen at several screen sizes and judges the frames by colour. The
 * interface pictures are solid colours, so the share of a colour tells how much of an element is
 * visible and its extent tells where it is. The tests drive the scene through the fixture with
 * ticks, presses and plane reports, let fades settle, then take a frame with Drawn. Where no
 * offscreen OpenGL can be had, they are skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/ui_pointer.h"
#include "kestro/portal/portal_camera_controller.h"
#include "portal/portal_scene_fixture.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

// Below this share a colour is only where text edges blend into what is behind them.
constexpr double kNone = 0.002;

// The fixture's pictures are solid colours; the camera shows another.
constexpr glm::u8vec3 kCamera{40, 90, 120};
// These values must match what the scene draws and stay distinct from one another, since a frame
// is judged by colour alone.
constexpr glm::u8vec3 kLoadingShade{13, 13, 20};
constexpr glm::u8vec3 kSplash{90, 90, 90};
constexpr glm::u8vec3 kInstructions{160, 160, 160};
constexpr glm::u8vec3 kSponsor{200, 0, 0};
constexpr glm::u8vec3 kHeadline{0, 200, 0};
constexpr glm::u8vec3 kGenerate{0, 0, 200};
constexpr glm::u8vec3 kCapture{200, 200, 0};
constexpr glm::u8vec3 kDome{0, 200, 200};
// The hotspot picture: its left half and its right half.
constexpr glm::u8vec4 kPanelLeft{250, 120, 0, 255};
constexpr glm::u8vec4 kPanelRight{120, 0, 250, 255};

// Two different halves make left and right distinguishable, which a solid picture could not. A
// pixel takes four bytes in row order: x = 8, y = 1 starts at (1 * 16 + 8) * 4 = 96 and is the
// first of the right half in its row.
std::vector<unsigned char> TwoHalvesPng() {
    engine::Texture picture(16, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            const glm::u8vec4 c = x < 8 ? kPanelLeft : kPanelRight;
            std::uint8_t* p = &picture.pixels()[(static_cast<std::size_t>(y) * 16 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    const auto png = backends::graphics::EncodePng(picture);
    return {png.begin(), png.end()};
}

class PortalDrawnFrames : public PortalSceneTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // gtest sets the parameter before it constructs the fixture, so the screen size can already go
    // to the base class here.
    PortalDrawnFrames() : PortalSceneTest(OnScreen(GetParam())) {}

    // A skip returns from SetUp at once and keeps the test body from running. The two-coloured
    // picture has to be on the server before a test loads the document, or the panel tests would
    // look for colours that were not served.
    void SetUp() override {
        std::string why;
        if (!frames.Attach(world, kCamera, &why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
        server.ServeBytes("/img/hotspots/stand.png", TwoHalvesPng(), "image/png");
    }

    glm::vec2 size() const { return {GetParam().width, GetParam().height}; }
    Frame Drawn() { return frames.Draw(); }
    engine::PressOutcome PressOnScreen(const std::string& name) {
        return engine::PressThroughScreen(scene(), size(), Get<engine::Button>(name));
    }
    // Comparing with an empty text makes a failure print what ControlsOffScreen found.
    void ExpectEveryControlOnScreen() { EXPECT_EQ(ControlsOffScreen(scene(), size()), ""); }

    JudgedFrames frames;
};

TEST_P(PortalDrawnFrames, EachStepShowsItsScreenWithEveryControlOnTheScreen) {
    Load(document);
    Frame loading = Drawn();
    EXPECT_GT(loading.Share(kLoadingShade), 0.9) << "the loading screen covers the view";

    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); }));
    // The splash stays for 3 s after loading and fades over 0.25 s, so 3.6 s is past its end.
    TickFor(3.6);
    Frame instructions = Drawn();
    EXPECT_GT(instructions.Share(kInstructions), 0.6) << "the instructions fill the screen once the splash is gone";
    EXPECT_LT(instructions.Share(kSplash), kNone);
    EXPECT_LT(instructions.Share(kCamera), kNone) << "the onboarding covers the camera view";
    ExpectEveryControlOnScreen();
    ASSERT_EQ(PressOnScreen("NextButton").Describe(), "done");

    world.Tick();
    world.ar().ReportNewPlanes(1);
    // Leaves time for the hint to fade out and the generate screen to settle before the frame is
    // taken.
    TickFor(0.6);
    Frame generate = Drawn();
    EXPECT_GT(generate.Share(kGenerate), 0.05);
    EXPECT_GT(generate.Share(kCamera), 0.3);
    EXPECT_GT(generate.Share(kHeadline), 0.0);
    EXPECT_GT(generate.Share(kSponsor), 0.0);
    EXPECT_LT(generate.Share(kInstructions), kNone);
    // The header stays at the top edge on every shape of screen.
    const ScreenRect headline = generate.Extent(kHeadline);
    // Screen y grows upward, so min.y is the headline's lower edge: on a screen 1920 high it must
    // lie above 1632.
    EXPECT_GT(headline.min.y, size().y * 0.85f);
    // Controls keep their reference size times the screen's scale (a 90-unit high Back).
    const float scale = std::min(size().x / 1080.0f, size().y / 1920.0f);
    // The scale is the smaller of the two ratios to 1080 by 1920. At 540 by 1920 these are 0.5 and
    // 1, so Back should be 45 pixels high, give or take one.
    for (const auto& control : DrawnControls(scene(), size())) {
        if (control.name == "BackButton") {
            EXPECT_NEAR(control.rect.max.y - control.rect.min.y, 90.0f * scale, 1.0f);
        }
    }
    ExpectEveryControlOnScreen();
    ASSERT_EQ(PressOnScreen("OpenPortalButton").Describe(), "done");

    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    // Full opacity marks the end of the opening; a frame taken earlier would show a half-faded
    // dome whose colour does not match kDome.
    ASSERT_TRUE(TickUntil([&] { return dome.GetFloat("_Opacity") >= 1.0f; }));
    TickFor(0.6);
    Frame open = Drawn();
    EXPECT_GT(open.Share(kCapture), 0.0) << "the capture control shows in the portal";
    EXPECT_GT(open.Share(kDome), 0.0) << "the dome shows through the door";
    EXPECT_LT(open.Share(kGenerate), kNone);
    ExpectEveryControlOnScreen();
}

// Walks through the door, then opens the picture hotspot ahead: its picture reads left to
// right as the file does and its close control is at the viewer's top right.
TEST_P(PortalDrawnFrames, AHotspotPanelReadsTheRightWayRoundForTheViewer) {
    // A fatal assertion inside a helper returns from that helper alone; this wrapper makes the
    // test stop as well.
    ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    WalkIn();
    ASSERT_EQ(dome.GetInt("_StencilComp"), Portal::PortalCameraController::kStencilInside) << "not inside the dome";
    TouchDome(0.25f, 0.5f);
    ASSERT_TRUE(TickUntil([] { return Portal::ImageDownloader::SeverAssets.size() > 0; }));
    TickFor(0.6);
    Frame panel = Drawn();
    const ScreenRect left = panel.Extent(glm::u8vec3(kPanelLeft));
    const ScreenRect right = panel.Extent(glm::u8vec3(kPanelRight));
    // An extent with min below max means that the colour was found; without this the comparisons
    // below would judge a rectangle that has no meaning.
    ASSERT_LT(left.min.x, left.max.x) << "the panel's picture is not on the screen";
    ASSERT_LT(right.min.x, right.max.x);
    EXPECT_LT(left.max.x, right.min.x + 2.0f) << "the picture is mirror-reversed";
    // Aims 4 pixels in from the picture's right edge and 4 above its top, where the close control
    // should be from the viewer's side.
    const auto close = engine::UiElementAt(scene(), size(), {right.max.x - 4.0f, right.max.y + 4.0f});
    ASSERT_TRUE(close);
    EXPECT_EQ(engine::ButtonAt(close)->gameObject().name, "CloseButton") << "the close control is on the top right";
}

// A panel left open in the dome when the user walked back out is drawn only inside the door's
// opening: nothing of it from where the wall hides it, all of it inside the door through it.
TEST_P(PortalDrawnFrames, APanelLeftInTheDomeIsDrawnOnlyThroughTheDoor) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
    engine::GameObject& panel = LeavePanelBehindTheDoor();
    // World position of the picture, used as the point to look at from both standpoints, so just
    // the viewer's place changes between the two frames.
    const glm::vec3 picture = panel.transform().Find("Face")->Find("Picture")->position();
    const engine::Transform& door = Object("PortalPlane").transform();
    const auto& camera = Get<engine::Camera>("AR Camera");
    const auto panelShare = [](const Frame& frame) {
        return frame.Share(glm::u8vec3(kPanelLeft)) + frame.Share(glm::u8vec3(kPanelRight));
    };

    StandAt(BeforeTheDoor(4.0f, -3.0f), picture);
    TickFor(0.1);
    Frame hidden = Drawn();
    EXPECT_LT(panelShare(hidden), kNone) << "the panel is drawn where the wall hides it";

    // Stands 4 units beyond the door on the line from the picture through it. With the picture at
    // z = 6 and the door at z = 2 the viewer is at z = -2, so the door lies straight between them.
    StandAt(door.position() + glm::normalize(door.position() - picture) * 4.0f, picture);
    TickFor(0.1);
    Frame through = Drawn();
    ASSERT_GT(panelShare(through), 0.0) << "the panel is not drawn through the door";
    // Starts inside out so that the first corner replaces both limits.
    ScreenRect opening{glm::vec2(1e9f), glm::vec2(-1e9f)};
    // Corners of the door in its own space, one unit wide in x and two long in z. They are
    // projected one by one, and the rectangle around the results bounds the opening as seen from
    // here.
    for (const glm::vec3 corner : {glm::vec3(-0.5f, 0.0f, -1.0f), glm::vec3(-0.5f, 0.0f, 1.0f),
                                   glm::vec3(0.5f, 0.0f, 1.0f), glm::vec3(0.5f, 0.0f, -1.0f)}) {
        const glm::vec2 p(camera.ScreenPointOf(door.ToWorldPoint(corner)));
        opening.min = glm::min(opening.min, p);
        opening.max = glm::max(opening.max, p);
    }
    // Both halves are held to the opening, with one pixel allowed for rounding at the edges.
    for (const glm::u8vec4 colour : {kPanelLeft, kPanelRight}) {
        const ScreenRect drawn = through.Extent(glm::u8vec3(colour));
        EXPECT_GE(drawn.min.x, opening.min.x - 1.0f);
        EXPECT_GE(drawn.min.y, opening.min.y - 1.0f);
        EXPECT_LE(drawn.max.x, opening.max.x + 1.0f);
        EXPECT_LE(drawn.max.y, opening.max.y + 1.0f);
    }
}

// The screen's name becomes part of the test name, so a failure tells which shape of screen it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Screens, PortalDrawnFrames, ::testing::ValuesIn(kJudgedScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestro::test
