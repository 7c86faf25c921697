/*
 * Draws the first scene offscreen at several screen sizes and judges the pixels, so it covers what
 * the scene's object values alone cannot show. Each run stores a launch number, loads the scene,
 * ticks the world and measures the panel and text colours in the finished frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/first_scene.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

constexpr glm::u8vec3 kPanel{15, 15, 23};
constexpr glm::u8vec3 kWhite{255, 255, 255};

class FirstSceneDrawn : public ::testing::TestWithParam<ScreenSize> {};

// With a launch number no record has, the warning panel shows "Loading..." in light text
// on a dark panel, in the middle of any screen.
TEST_P(FirstSceneDrawn, AnUnknownLaunchNumberShowsAReadableStatus) {
    TestWorld::Options options = OnScreen(GetParam());
    options.rendering = engine::DesktopRendering::Gl;
    TestWorld world(options);
    auto* renderer = world.platform().gl();
    // Without an offscreen OpenGL renderer there is no frame to read, so the test is skipped and
    // gives the platform's note as the reason.
    if (!renderer) GTEST_SKIP() << "no offscreen OpenGL: " << world.platform().renderingNote();
    world.store().SetInt("scene_id", 7);
    world.engine().RegisterScene(0, "First", BuildFirstScene);
    world.engine().LoadSceneNow(0);
    world.Tick();
    world.Tick();
    Frame frame(*renderer->screenFrame());
    // Leaves less than 5% of the frame for the text and its edges.
    EXPECT_GT(frame.Share(kPanel), 0.95);
    const ScreenRect text = frame.Extent(kWhite, 40);
    // Checked before the centre, which means nothing if no light pixels were found.
    ASSERT_LT(text.min.x, text.max.x) << "no light text is drawn";
    // The text's centre may be off by 5% of the width: on a frame 1000 pixels wide, it must lie
    // between 450 and 550.
    EXPECT_NEAR((text.min.x + text.max.x) * 0.5f, frame.width() * 0.5f, frame.width() * 0.05f);
    EXPECT_NEAR((text.min.y + text.max.y) * 0.5f, frame.height() * 0.5f, frame.height() * 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstSceneDrawn, ::testing::ValuesIn(kJudgedScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestro::test
