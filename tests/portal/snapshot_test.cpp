#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/engine/ui.h"
#include "portal/portal_scene_fixture.h"

namespace kestro::test {
namespace {

// A camera picture with a red top half and a blue bottom half, the capture texture's size.
std::shared_ptr<engine::Texture> CameraPicture(int width, int height, glm::u8vec3 top, glm::u8vec3 bottom) {
    auto picture = std::make_shared<engine::Texture>(width, height);
    auto& pixels = picture->pixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::u8vec3 c = y < height / 2 ? top : bottom;
            // Four bytes a pixel, row by row: at width 108, pixel (50, 10) starts at (10 * 108 +
            // 50) * 4 = 4520. The cast comes before the multiplication so that it is done in
            // std::size_t and not in int.
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            pixels[at] = c.r;
            pixels[at + 1] = c.g;
            pixels[at + 2] = c.b;
            pixels[at + 3] = 255;
        }
    return picture;
}

glm::u8vec3 PixelAt(const engine::Texture& texture, int x, int y) {
    // The step is the texture's own channel count, because the screenshot has three bytes a pixel
    // and the camera picture four. At width 108, pixel (50, 10) of the screenshot starts at 1130 *
    // 3 = 3390.
    const std::size_t at = (static_cast<std::size_t>(y) * texture.width() + x) * texture.channels();
    return {texture.pixels()[at], texture.pixels()[at + 1], texture.pixels()[at + 2]};
}

class Snapshot : public PortalSceneTest {
protected:
    Snapshot() = default;
    explicit Snapshot(TestWorld::Options options) : PortalSceneTest(std::move(options)) {}

    static constexpr glm::u8vec3 kRed{220, 10, 10};
    static constexpr glm::u8vec3 kBlue{10, 10, 220};
    static constexpr glm::u8vec3 kGreen{10, 220, 10};

    // The shared file's name carries local time, so the zone is fixed here, and tzset makes the C
    // library read it again. The setting belongs to the process and stays in force for tests that
    // run after this one.
    void SetUp() override {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
        ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
        world.ar().cameraPicture = CameraPicture(world.app().screenWidth(), world.app().screenHeight(), kRed, kBlue);
        // 2024-07-05 06:02:09 UTC, 08:02:09 in Central European Summer Time.
        world.clock().Set(std::chrono::system_clock::time_point(std::chrono::seconds(1720159329)));
    }

    std::filesystem::path SnapshotFile() const { return world.dataDir() / "screenshot.png"; }

    // Taps capture and ticks until the share screen shows it: the picture is made on a worker.
    void Capture() {
        ASSERT_TRUE(Press("CaptureButton"));
        ASSERT_TRUE(world.TickUntil([&] { return Shown("ShareScreen"); }));
    }
};

TEST_F(Snapshot, CaptureKeepsTheFrameAsAPictureAndShowsItOnTheShareScreen) {
    EXPECT_FALSE(Object("BookATourButton").activeFlag());
    EXPECT_TRUE(Object("WalkThroughText").activeFlag());
    ASSERT_NO_FATAL_FAILURE(Capture());

    const auto& shot = *mediator().screenshotTex;
    EXPECT_EQ(shot.width(), 108);
    EXPECT_EQ(shot.height(), 192);
    EXPECT_EQ(shot.format(), engine::TextureFormat::RGB24);
    EXPECT_EQ(PixelAt(shot, 50, 10), kRed);
    EXPECT_EQ(PixelAt(shot, 50, 180), kBlue);
    EXPECT_TRUE(Object("ScreenshotImage").activeFlag());
    EXPECT_EQ(Get<engine::RawImage>("ScreenshotImage").texture, mediator().screenshotTex);
    EXPECT_FLOAT_EQ(Get<engine::AspectKeeper>("ScreenshotImage").aspectRatio, 108.0f / 192.0f);
    EXPECT_TRUE(Shown("ShareScreen"));
    EXPECT_FALSE(Shown("CaptureSection"));
    EXPECT_FALSE(Object("WalkThroughText").activeFlag());
    EXPECT_TRUE(Object("BookATourButton").activeFlag());

    ASSERT_TRUE(Press("ShareButton"));
    // The screens change at once; the share sheet opens in a later frame, off the main thread.
    EXPECT_FALSE(Shown("ShareScreen"));
    EXPECT_TRUE(Shown("CaptureSection"));
    EXPECT_TRUE(world.share().shared.empty());
    ASSERT_TRUE(world.TickUntil([&] { return !world.share().shared.empty(); }));
    EXPECT_EQ(mediator().screenShotPath, world.dataDir().string() + "/screenshot.png");
    const auto saved = backends::graphics::LoadImageFile(SnapshotFile());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(PixelAt(*saved, 50, 10), kRed);
    EXPECT_EQ(PixelAt(*saved, 50, 180), kBlue);
    ASSERT_EQ(world.share().shared.size(), 1u);
    EXPECT_EQ(world.share().shared[0].fileName, "Image_2024-07-05_08-02-09.png");
    EXPECT_EQ(world.share().shared[0].mimeType, "image/*");
    EXPECT_EQ(world.share().shared[0].targetApp, "");
}

TEST_F(Snapshot, ASecondCaptureReplacesTheFileAndThePicture) {
    ASSERT_NO_FATAL_FAILURE(Capture());
    ASSERT_TRUE(Press("DiscardButton"));
    EXPECT_TRUE(Shown("CaptureSection"));
    const auto first = mediator().screenshotTex;

    world.ar().cameraPicture = CameraPicture(world.app().screenWidth(), world.app().screenHeight(), kGreen, kGreen);
    ASSERT_NO_FATAL_FAILURE(Capture());
    EXPECT_NE(mediator().screenshotTex, first);
    EXPECT_EQ(PixelAt(*mediator().screenshotTex, 50, 10), kGreen);
    ASSERT_TRUE(Press("ShareButton"));
    ASSERT_TRUE(world.TickUntil([&] { return !world.share().shared.empty(); }));
    const auto saved = backends::graphics::LoadImageFile(SnapshotFile());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(PixelAt(*saved, 50, 10), kGreen);
}

TEST_F(Snapshot, TheCaptureCameraDrawsOnlyForASnapshot) {
    ASSERT_NO_FATAL_FAILURE(Capture());
    ASSERT_TRUE(Press("DiscardButton"));
    // This is a copy of the bytes, not a reference, so later drawing into the texture would show
    // up in the comparison.
    const auto captured = mediator().dynamicRTex->pixels();
    // Frames without a capture leave the capture texture as the last snapshot drew it.
    world.ar().cameraPicture = CameraPicture(world.app().screenWidth(), world.app().screenHeight(), kGreen, kGreen);
    // Half a second is about 30 frames with a green camera picture; a single draw in that time
    // would replace the red and blue.
    world.TickFor(0.5);
    EXPECT_EQ(mediator().dynamicRTex->pixels(), captured);
    // A capture still sees what the camera sees at that moment.
    ASSERT_NO_FATAL_FAILURE(Capture());
    EXPECT_EQ(PixelAt(*mediator().screenshotTex, 50, 10), kGreen);
    EXPECT_EQ(PixelAt(*mediator().screenshotTex, 50, 180), kGreen);
}

TEST_F(Snapshot, SavingShowsTheNoticeForOneAndAHalfSeconds) {
    ASSERT_NO_FATAL_FAILURE(Capture());
    auto& notice = Get<engine::Text>("MediaSavedText");
    EXPECT_EQ(notice.color.a, 0.0f);
    ASSERT_TRUE(Press("SaveButton"));
    // The picture is stored off the main thread; until the gallery answers nothing is claimed.
    EXPECT_TRUE(world.gallery().saved.empty());
    EXPECT_TRUE(Shown("ShareScreen"));
    EXPECT_EQ(notice.color.a, 0.0f);
    ASSERT_TRUE(world.TickUntil([&] { return !world.gallery().saved.empty(); }));
    EXPECT_EQ(notice.text, "Saved to your gallery!");
    EXPECT_FALSE(Shown("ShareScreen"));
    EXPECT_TRUE(Shown("CaptureSection"));

    const double saved = world.engine().time();
    double firstVisible = -1.0, lastVisible = -1.0;
    bool reachedFull = false;
    while (world.engine().time() < saved + 3.0) {
        world.Tick();
        if (notice.color.a > 0.0f) {
            if (firstVisible < 0.0) firstVisible = world.engine().time();
            lastVisible = world.engine().time();
        }
        reachedFull = reachedFull || notice.color.a == 1.0f;
    }
    EXPECT_TRUE(reachedFull);
    EXPECT_EQ(notice.color.a, 0.0f);
    // 0.25 s in, 1 s held, 0.25 s out; each link starts in the frame after the one before ends.
    EXPECT_NEAR(lastVisible - firstVisible + 1.0 / 60.0, 1.5, 3.0 / 60.0);
    ASSERT_EQ(world.gallery().saved.size(), 1u);
    EXPECT_EQ(world.gallery().saved[0].album, "Augmented Reality");
}

// A refused save is told as it happened and the share screen stays up to try again.
TEST_F(Snapshot, ARefusedSaveSaysSoKeepsTheShareScreenAndARetrySaves) {
    // A file where the album's folder should be: the gallery cannot store the picture.
    const auto album = world.dataDir() / "gallery" / "Augmented Reality";
    std::filesystem::create_directories(album.parent_path());
    { std::ofstream(album) << "in the way"; }
    ASSERT_NO_FATAL_FAILURE(Capture());
    auto& notice = Get<engine::Text>("MediaSavedText");
    ASSERT_TRUE(Press("SaveButton"));
    ASSERT_TRUE(world.TickUntil([&] { return notice.color.a == 1.0f; }));
    EXPECT_EQ(notice.text, "could not save");
    EXPECT_TRUE(world.gallery().saved.empty());
    EXPECT_TRUE(Shown("ShareScreen"));
    EXPECT_FALSE(Shown("CaptureSection"));
    EXPECT_EQ(Object("SaveButton").transform().Find("Label")->gameObject().FindComponent<engine::Text>()->text,
              "Retry");
    EXPECT_TRUE(world.log().ContainsPrefix("The snapshot was not saved to the gallery: "));

    std::filesystem::remove(album);
    ASSERT_TRUE(Press("SaveButton"));
    ASSERT_TRUE(world.TickUntil([&] { return !world.gallery().saved.empty(); }));
    EXPECT_EQ(notice.text, "Saved to your gallery!");
    EXPECT_FALSE(Shown("ShareScreen"));
    EXPECT_TRUE(Shown("CaptureSection"));
    EXPECT_EQ(Object("SaveButton").transform().Find("Label")->gameObject().FindComponent<engine::Text>()->text, "Save");
}

TEST_F(Snapshot, ShareWithoutTheFileReportsTheErrorAndSharesNothing) {
    // A folder where the file should be: the write fails and there is no file to share.
    std::filesystem::create_directories(SnapshotFile());
    ASSERT_NO_FATAL_FAILURE(Capture());
    ASSERT_TRUE(Press("ShareButton"));
    // The screens change with the press and do not wait for the write, so the user returns to the
    // capture view even when it fails.
    EXPECT_FALSE(Shown("ShareScreen"));
    EXPECT_TRUE(Shown("CaptureSection"));
    ASSERT_TRUE(world.TickUntil([&] { return world.log().Contains("Error sharing .Try again later"); }));
    EXPECT_TRUE(world.log().ContainsPrefix("The snapshot was not saved: "));
    // The error is already logged here; the extra half second would reveal a share sheet that
    // opened late.
    world.TickFor(0.5);
    EXPECT_TRUE(world.share().shared.empty());
}

TEST_F(Snapshot, TheCaptureTextureKeepsTheSizeTheSceneStartedWith) {
    // SetUp has already loaded the scene at 108 by 192, so turning the screen now must leave the
    // size of the shot alone.
    world.app().SetScreenSize(192, 108);
    ASSERT_NO_FATAL_FAILURE(Capture());
    EXPECT_EQ(mediator().screenshotTex->width(), 108);
    EXPECT_EQ(mediator().screenshotTex->height(), 192);
}

// Drawn with OpenGL, the capture is read back while the frames go on: the share screen comes a
// frame or two after the tap, with the picture of the frame the capture was asked in.
class DrawnSnapshot : public Snapshot {
protected:
    DrawnSnapshot() : Snapshot(Drawn()) {}
    static TestWorld::Options Drawn() {
        TestWorld::Options options = SmallScreen();
        options.rendering = backends::desktop::DesktopRendering::Gl;
        return options;
    }
};

TEST_F(DrawnSnapshot, TheShareScreenComesOnceTheCapturedFrameHasArrived) {
    std::string error;
    if (!backends::render::GlFrameRenderer::Create({}, &error)) GTEST_SKIP() << "no OpenGL on this machine: " << error;
    ASSERT_TRUE(Press("CaptureButton"));
    world.Tick();
    EXPECT_TRUE(mediator().dynamicRTex->pixelsPending());
    EXPECT_FALSE(Shown("ShareScreen")) << "the frame did not wait for the capture's pixels";
    EXPECT_FALSE(std::filesystem::exists(SnapshotFile()));
    // What the camera sees after the tap is not in the snapshot.
    world.ar().cameraPicture = CameraPicture(world.app().screenWidth(), world.app().screenHeight(), kGreen, kGreen);
    ASSERT_TRUE(world.TickUntil([&] { return Shown("ShareScreen"); }));
    EXPECT_FALSE(Shown("CaptureSection"));
    ASSERT_NE(mediator().screenshotTex, nullptr);
    const engine::Texture& shot = *mediator().screenshotTex;
    ASSERT_TRUE(Press("ShareButton"));
    ASSERT_TRUE(world.TickUntil([&] { return !world.share().shared.empty(); }));
    const auto saved = backends::graphics::LoadImageFile(SnapshotFile());
    ASSERT_NE(saved, nullptr);
    int blue = 0, green = 0, differ = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            blue += PixelAt(shot, x, y) == kBlue;
            green += PixelAt(shot, x, y) == kGreen;
            differ += PixelAt(shot, x, y) != PixelAt(*saved, x, y);
        }
    EXPECT_GT(blue, 0) << "the camera picture of the frame tapped in, below the portal";
    EXPECT_EQ(green, 0) << "nothing of a later frame";
    EXPECT_EQ(differ, 0) << "the file holds the snapshot";
}

}  // namespace
}  // namespace kestro::test
