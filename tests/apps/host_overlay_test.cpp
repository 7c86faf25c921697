/*
 * Checks the hotspot outlines of a rendered frame by counting pixels of one exact colour. The same
 * tour is drawn twice with OpenGL, without and with showHotspots, and the single shot of each run
 * is read back and searched. Screen size, shot time and touched point belong together: change one
 * and the pixel checks may miss the hotspot.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/session.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace scenario_runs;

// Compares without tolerance, so a blended edge pixel does not count. The caller keeps x and y
// inside the frame.
bool IsOutline(const engine::Texture& frame, int x, int y) {
    const auto* p = &frame.pixels()[(static_cast<std::size_t>(y) * frame.width() + x) * frame.channels()];
    return p[0] == 255 && p[1] == 230 && p[2] == 0;
}

TEST(HostOverlay, HotspotSquaresAreOutlinedWhereTheTouchReportPutsThem) {
    std::string error;
    if (!backends::render::GlFrameRenderer::Create({}, &error)) GTEST_SKIP() << "no OpenGL on this machine: " << error;
    kestro::test::TempDir dir;
    // On a 720x1280 screen the tour's first touch, at (540, 960) from the bottom left, lands
    // on the image hotspot's upper edge: its square's outline must pass through that point.
    auto tour = LoadSample("portal_tour.json");
    tour.screenWidth = 720;
    tour.screenHeight = 1280;
    tour.shots = {19.4};
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show ? "shown" : "not shown");
        host::RunOptions options;
        // Separate directories keep the two runs' files apart.
        options.outDir = dir.path() / (show ? "shown" : "plain");
        options.render = backends::desktop::DesktopRendering::Gl;
        options.showHotspots = show;
        const auto run = host::RunScenario(tour, options);
        ASSERT_TRUE(run.ok) << run.error;
        const auto touches = run.events.OfType("touch");
        ASSERT_FALSE(touches.empty());
        ASSERT_TRUE(touches[0]["dome"].contains("outside_by")) << touches[0].dump();
        EXPECT_LT(touches[0]["dome"]["outside_by"].get<double>(), 0.002) << "a near miss";
        ASSERT_EQ(run.frames.size(), 1u);
        const auto frame = backends::graphics::LoadImageFile(run.frames[0], &error);
        ASSERT_TRUE(frame) << error;
        int outlined = 0, nearTouch = 0;
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x)
                if (IsOutline(*frame, x, y)) {
                    ++outlined;
                    // Picture rows count from the top but the touch from the bottom, so 960
                    // becomes row 320. Columns 537 to 543 and rows 314 to 326 count as near.
                    nearTouch += std::abs(x - 540) <= 3 && std::abs(y - (1280 - 960)) <= 6 ? 1 : 0;
                }
        if (show) {
            EXPECT_GT(outlined, 720) << "the square's edges cross the screen";
            EXPECT_GT(nearTouch, 0) << "the outline passes through the touched point";
        } else {
            // Also shows that the tour itself has no pixel of this colour, so the other run's
            // count is all outline.
            EXPECT_EQ(outlined, 0) << "nothing is outlined unless asked";
        }
    }
}

}  // namespace

}  // namespace kestro::test
