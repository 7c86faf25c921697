/*
 * Plays the portal tour twice, once drawn with OpenGL and once in the plain picture mode, and
 * compares the snapshots the two runs save. Nearly everything should differ, as the dome hides the
 * camera picture when seen from inside. Without OpenGL the test is skipped.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/scenario.h"
#include "host/session.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

// Both runs load the same scenario and differ only in mode and output directory, so a difference
// between their snapshots comes from the rendering.
host::RunResult RunTour(const std::filesystem::path& out, backends::desktop::DesktopRendering mode) {
    std::string error;
    auto scenario = host::LoadScenario(std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json",
                                       &error);
    EXPECT_TRUE(scenario) << error;
    host::RunOptions options;
    options.outDir = out;
    options.render = mode;
    return host::RunScenario(*scenario, options);
}

TEST(HostRendering, TheTourSnapshotTakenInsideTheDomeShowsTheDomeAndTheShotsAreWritten) {
    std::string error;
    if (!backends::render::GlFrameRenderer::Create({}, &error)) GTEST_SKIP() << "no OpenGL on this machine: " << error;
    kestro::test::TempDir out;
    const auto drawn = RunTour(out.path() / "drawn", backends::desktop::DesktopRendering::Gl);
    const auto plain = RunTour(out.path() / "plain", backends::desktop::DesktopRendering::Picture);
    // Both must have succeeded before their snapshot files are opened.
    ASSERT_TRUE(drawn.ok && plain.ok);
    auto withDome = backends::graphics::LoadImageFile(drawn.snapshotFile, &error);
    auto pictureOnly = backends::graphics::LoadImageFile(plain.snapshotFile, &error);
    ASSERT_TRUE(withDome && pictureOnly) << error;
    ASSERT_EQ(withDome->width(), pictureOnly->width());
    ASSERT_EQ(withDome->height(), pictureOnly->height());
    EXPECT_GT(scenario_runs::DifferentShare(*withDome, *pictureOnly), 0.8)
        << "from inside, the dome surrounds the user: the snapshot is mostly dome, not camera picture";

    ASSERT_EQ(drawn.frames.size(), 2u);
    // Decoding each shot shows that it is a complete picture, which a check for the file alone
    // would not.
    for (const auto& frame : drawn.frames) EXPECT_TRUE(backends::graphics::LoadImageFile(frame)) << frame;
    EXPECT_TRUE(plain.frames.empty()) << "undrawn runs write no shots";
}

}  // namespace

}  // namespace kestro::test
