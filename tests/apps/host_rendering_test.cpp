#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/scenario.h"
#include "host/session.h"
#include "platform/graphics/image_codec.h"
#include "platform/render/gl_frame_renderer.h"
#include "support/test_world.h"

namespace {

host::RunResult RunTour(const std::filesystem::path& out, host::RenderMode mode) {
    std::string error;
    auto scenario = host::LoadScenario(std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json", &error);
    EXPECT_TRUE(scenario) << error;
    host::RunOptions options;
    options.outDir = out;
    options.render = mode;
    return host::RunScenario(*scenario, options);
}

// The share of pixels where two pictures of one size differ clearly.
double DifferentShare(const engine::Texture& a, const engine::Texture& b) {
    std::size_t different = 0;
    const std::size_t count = static_cast<std::size_t>(a.width()) * a.height();
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels()[i * 4 + c]) - int(b.pixels()[i * 4 + c])) > 24) {
                ++different;
                break;
            }
    return static_cast<double>(different) / static_cast<double>(count);
}

TEST(HostRendering, TheTourSnapshotTakenInsideTheDomeShowsTheDomeAndTheShotsAreWritten) {
    std::string error;
    if (!engine::GlFrameRenderer::Create({}, &error)) GTEST_SKIP() << "no OpenGL on this machine: " << error;
    kestro::test::TempDir out;
    const auto drawn = RunTour(out.path() / "drawn", host::RenderMode::Gl);
    const auto plain = RunTour(out.path() / "plain", host::RenderMode::Picture);
    ASSERT_TRUE(drawn.ok && plain.ok);
    auto withDome = engine::LoadImageFile(drawn.snapshotFile, &error);
    auto pictureOnly = engine::LoadImageFile(plain.snapshotFile, &error);
    ASSERT_TRUE(withDome && pictureOnly) << error;
    ASSERT_EQ(withDome->width(), pictureOnly->width());
    ASSERT_EQ(withDome->height(), pictureOnly->height());
    EXPECT_GT(DifferentShare(*withDome, *pictureOnly), 0.8)
        << "from inside, the dome surrounds the user: the snapshot is mostly dome, not camera picture";

    ASSERT_EQ(drawn.frames.size(), 2u);
    for (const auto& frame : drawn.frames) EXPECT_TRUE(engine::LoadImageFile(frame)) << frame;
    EXPECT_TRUE(plain.frames.empty()) << "undrawn runs write no shots";
}

}  // namespace
