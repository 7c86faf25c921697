/*
 * Renders the first scene offscreen at several screen sizes and judges the pixels, so it catches
 * text that exists in the scene but cannot be read. The launch number 7 has no record, which keeps
 * the warning on screen. After measuring colours in the frame, the test finds the drawn Back
 * control and presses it through the pointer, as a user would.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kestro/shell/first_scene.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

constexpr glm::u8vec3 kPanel{15, 15, 23};
constexpr glm::u8vec3 kWhite{255, 255, 255};

class FirstSceneDrawn : public ::testing::TestWithParam<ScreenSize> {};

// With a launch number no record has, the warning panel shows "Loading..." in light text on a
// dark panel in the middle of any screen, says why below it, and offers a way out.
TEST_P(FirstSceneDrawn, AnUnknownLaunchNumberShowsAReadableStatusItsReasonAndAWayOut) {
    TestWorld::Options options = OnScreen(GetParam());
    options.rendering = backends::desktop::DesktopRendering::Gl;
    TestWorld world(options);
    auto* renderer = world.platform().gl();
    // A machine without offscreen OpenGL skips the test and gives the platform's note as the
    // reason.
    if (!renderer) GTEST_SKIP() << "no offscreen OpenGL: " << world.platform().renderingNote();
    world.store().SetInt("scene_id", 7);
    world.engine().RegisterScene(0, "First", BuildFirstScene);
    engine::Scene* scene = world.engine().LoadSceneNow(0);
    world.Tick();
    world.Tick();
    Frame frame(*renderer->screenFrame());
    const glm::vec2 size{frame.width(), frame.height()};
    // The smaller ratio to 1080 by 1920 is used, so a 1080 by 2400 screen has scale 1 and a 540 by
    // 1920 screen has 0.5.
    const float scale = std::min(size.x / 1080.0f, size.y / 1920.0f);
    EXPECT_GT(frame.Share(kPanel), 0.9);
    // At scale 1 on a height of 1920 the status band spans y 900 to 1020 and the reason band 700
    // to 820. The lower band has the smaller y.
    const ScreenRect status{{0.0f, size.y * 0.5f - 60.0f * scale}, {size.x, size.y * 0.5f + 60.0f * scale}};
    const ScreenRect reason{{0.0f, size.y * 0.5f - 260.0f * scale}, {size.x, size.y * 0.5f - 140.0f * scale}};
    EXPECT_GT(frame.Share(kWhite, status, 40), 0.005) << "the status line";
    EXPECT_GT(frame.Share(kWhite, reason, 40), 0.005) << "the reason";
    EXPECT_EQ(scene->Find("ReasonText")->FindComponent<engine::Text>()->text, "no scene for launch number 7");
    EXPECT_EQ(world.log().Count("no scene for launch number 7"), 1) << "told once, not every frame";

    // The rectangle stays empty if no BackButton is drawn, which the assertion on its x range
    // detects.
    ScreenRect back{};
    for (const auto& control : DrawnControls(*scene, size))
        if (control.name == "BackButton") back = control.rect;
    ASSERT_LT(back.min.x, back.max.x) << "no Back control is drawn";
    EXPECT_EQ(ControlsOffScreen(*scene, size), "");
    // Press and release are put in separate frames, because the input is read once per tick.
    world.engine().input().SetPointer(true, (back.min + back.max) * 0.5f);
    world.Tick();
    world.engine().input().SetPointer(false);
    world.Tick();
    EXPECT_TRUE(world.app().quitRequested);
    EXPECT_TRUE(world.log().Contains("Quitting Kestro"));
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstSceneDrawn, ::testing::ValuesIn(kJudgedScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestro::test
