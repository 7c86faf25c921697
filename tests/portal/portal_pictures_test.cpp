/*
 * Draws the portal scene offscreen at each size in kJudgedScreens and judges the frame by colour:
 * what share of it a colour covers, and the box that colour spans. SetUp puts a headline and
 * splash pictures of known shape on the fixture's server, so a stretched picture shows up as a box
 * of the wrong aspect. Each test drives the scene through PortalSceneTest to one screen, lets
 * virtual time run and then draws. SetUp must serve its pictures before the scene loads, as the
 * load fetches them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/ui_pointer.h"
#include "kestro/shell/portal_hint_screen.h"
#include "portal/portal_scene_fixture.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

// The colour handed to frames.Attach; where it is still seen in a frame, nothing in the scene
// covers the view.
constexpr glm::u8vec3 kCamera{40, 90, 120};
constexpr glm::u8vec4 kHeadline{0, 200, 0, 255};
constexpr glm::u8vec4 kSplashGround{60, 20, 90, 255};
constexpr glm::u8vec4 kSplashSquare{250, 130, 0, 255};
// Must match the colour the fixture's image table serves for /img/door.png, since this file does
// not replace that picture.
constexpr glm::u8vec3 kDoor{200, 0, 200};
// The hint's phone screen and the stone rim, as the scene draws them.
constexpr glm::u8vec3 kPhoneScreen{110, 184, 245};
constexpr glm::u8vec3 kStone{184, 179, 168};

// A 9:16 splash with a square in its middle: drawn square only when its shape is kept.
std::vector<unsigned char> SplashWithSquare() {
    engine::Texture picture(90, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 90; ++x) {
            // The square is 30 by 30 pixels with margins of 30 at the sides and 65 above and
            // below, so it lies in the middle whichever row comes first.
            const bool square = x >= 30 && x < 60 && y >= 65 && y < 95;
            const glm::u8vec4 c = square ? kSplashSquare : kSplashGround;
            std::uint8_t* p = &picture.pixels()[(static_cast<std::size_t>(y) * 90 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    const auto png = backends::graphics::EncodePng(picture);
    return {png.begin(), png.end()};
}

// Width over height; callers first assert that the box is not empty, which keeps the divisor from
// being zero.
float Aspect(const ScreenRect& r) { return (r.max.x - r.min.x) / (r.max.y - r.min.y); }
float CentreX(const ScreenRect& r) { return (r.min.x + r.max.x) * 0.5f; }

class PortalPictures : public PortalSceneTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    PortalPictures() : PortalSceneTest(OnScreen(GetParam())) {}

    void SetUp() override {
        std::string why;
        // A skip in SetUp also keeps the test body from running, so a machine without OpenGL
        // reports a skip and not a failure.
        if (!frames.Attach(world, kCamera, &why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
        server.ServeBytes("/img/headline.png", SolidPng(64, 32, kHeadline), "image/png");
        // The fixture already serves a plain 8x8 picture for every variant. All of them are
        // replaced, because the variant asked for depends on the screen shape under test.
        for (const char* variant : {"iphonex", "iphone6p7p", "iphone67", "iphone5", "iphone4", "ipad", "android"})
            server.ServeBytes(std::string("/img/splash/") + variant + ".png", SplashWithSquare(), "image/png");
    }

    glm::vec2 size() const { return {GetParam().width, GetParam().height}; }

    // Declared in the derived class, so it is destroyed before the world it is attached to.
    JudgedFrames frames;
};

TEST_P(PortalPictures, TheSplashFillsTheScreenInItsOwnShape) {
    LoadUntilOnboarding(document);
    TickFor(0.6);
    Frame splash = frames.Draw();
    EXPECT_LT(splash.Share(kCamera), 0.001) << "the splash leaves the view uncovered";
    EXPECT_GT(splash.Share(glm::u8vec3(kSplashGround)) + splash.Share(glm::u8vec3(kSplashSquare)), 0.97);
    const ScreenRect square = splash.Extent(glm::u8vec3(kSplashSquare));
    ASSERT_LT(square.min.x, square.max.x) << "no square drawn";
    // A 9:16 picture pulled to fill a 3:4 screen would give the square an aspect of 0.75 / 0.5625
    // = 1.33, far outside this tolerance.
    EXPECT_NEAR(Aspect(square), 1.0f, 0.04f) << "the splash is stretched";
}

TEST_P(PortalPictures, TheHeadlineKeepsItsShape) {
    LoadUntilReadyToGenerate(document);
    TickFor(0.6);
    Frame generate = frames.Draw();
    const ScreenRect headline = generate.Extent(glm::u8vec3(kHeadline));
    ASSERT_LT(headline.min.x, headline.max.x) << "no headline drawn";
    EXPECT_NEAR(Aspect(headline), 2.0f, 0.08f) << "a 2:1 headline is drawn out of shape";
}

// The hint shows a phone whose screen sweeps over the floor while the surface is searched.
TEST_P(PortalPictures, TheSurfaceHintIsAPhoneMovingOverAFloor) {
    LoadUntilOnboarding(document);
    TickFor(3.6);
    ASSERT_EQ(engine::PressThroughScreen(scene(), size(), Get<engine::Button>("NextButton")).Describe(), "done");
    TickFor(0.6);
    ASSERT_TRUE(Shown("HintScreen"));
    // The frames are painted on a worker, in real time.
    const engine::Image& icon = *Get<Portal::HintScreen>("HintScreen").icon;
    ASSERT_TRUE(world.TickUntil([&] { return icon.sprite != nullptr; })) << "the hint's frames were never painted";
    // Four looks a quarter of the sweep apart: wherever the sweep began, two of them differ.
    float leftmost = size().x, rightmost = 0.0f, phoneWidth = 0.0f, phoneHeight = 0.0f;
    for (int look = 0; look < 4; ++look) {
        const ScreenRect phone = frames.Draw().Extent(kPhoneScreen, 6);
        ASSERT_LT(phone.min.x, phone.max.x) << "no phone drawn";
        leftmost = std::min(leftmost, CentreX(phone));
        rightmost = std::max(rightmost, CentreX(phone));
        phoneWidth = std::max(phoneWidth, phone.max.x - phone.min.x);
        phoneHeight = std::max(phoneHeight, phone.max.y - phone.min.y);
        TickFor(0.3);
    }
    // The largest width and height of the four looks are compared, so one look with a smaller box
    // does not decide the result.
    EXPECT_GT(phoneHeight, phoneWidth * 1.4f) << "the phone stands upright";
    EXPECT_GT(rightmost - leftmost, phoneWidth * 0.5f) << "the phone does not move";
}

// Once the opening has played, the door keeps its artwork and the stone rims it.
TEST_P(PortalPictures, TheOpenPortalShowsTheDoorArtworkInItsStone) {
    LoadUntilPortalOpen(document);
    TickFor(1.2);
    Frame open = frames.Draw();
    EXPECT_GT(open.Share(kDoor), 0.002) << "the door's artwork is covered";
    EXPECT_GT(open.Share(kStone, 6), 0.001) << "no stone around the door";
}

// The screen's name becomes part of the test's name; GoogleTest needs it unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, PortalPictures, ::testing::ValuesIn(kJudgedScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestro::test
