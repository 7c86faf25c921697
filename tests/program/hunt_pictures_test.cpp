/*
 * Draws the onboarding page offscreen on each judged screen size and checks its proportions. The
 * page and the square in it are flat colours, so their extents can be measured in the drawn frame
 * by colour alone. SetUp attaches the drawing before it serves the content, and skips the test
 * where no offscreen OpenGL is available.
 */
#include <gtest/gtest.h>

#include "hunt_fixture.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

constexpr glm::u8vec3 kCamera{40, 90, 120};
constexpr glm::u8vec3 kPage{60, 20, 90};
constexpr glm::u8vec3 kSquare{250, 130, 0};

// A 9:16 page with a square in its middle: drawn square only when its shape is kept.
std::vector<std::uint8_t> PageWithSquare() {
    engine::Texture picture(90, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 90; ++x) {
            // The square covers x 30 to 59 and y 65 to 94, which is 30 by 30 pixels with 30 left
            // free at each side and 65 above and below.
            const glm::u8vec3 c = x >= 30 && x < 60 && y >= 65 && y < 95 ? kSquare : kPage;
            std::uint8_t* p = &picture.pixels()[(static_cast<std::size_t>(y) * 90 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return backends::graphics::EncodePng(picture);
}

class HuntPictures : public HuntTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    HuntPictures() : HuntTest(OnScreen(GetParam())) {}

    void SetUp() override {
        std::string why;
        if (!frames.Attach(world, kCamera, &why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
        ServeAll({{"page", Url("/m/page.jpg"), "IMAGE", "", Url("/content/shown.png")}});
        // Replaces the plain instructions picture that ServeAll has just served.
        ServePicture("/instructions.png", PageWithSquare());
    }

    JudgedFrames frames;
};

// The instructions page is drawn whole and in its own shape on every screen.
TEST_P(HuntPictures, TheInstructionsPageKeepsItsShape) {
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    Settle();
    world.TickFor(6.0);  // loading fades, then the splash
    Frame onboarding = frames.Draw();
    const ScreenRect page = onboarding.Extent(kPage);
    const ScreenRect square = onboarding.Extent(kSquare);
    // An empty extent would make the ratios below meaningless, so the test stops here first.
    ASSERT_LT(square.min.x, square.max.x) << "the instructions are not drawn";
    // A page drawn 90 wide and 200 high would turn the square into 30 by 37.5, a ratio of 0.8, and
    // fail.
    EXPECT_NEAR((square.max.x - square.min.x) / (square.max.y - square.min.y), 1.0f, 0.04f) << "the page is stretched";
    EXPECT_NEAR((page.max.x - page.min.x) / (page.max.y - page.min.y), 9.0f / 16.0f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Screens, HuntPictures, ::testing::ValuesIn(kJudgedScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestro::test
