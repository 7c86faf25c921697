/*
 * Checks, pixel by pixel, how a camera's draw target is filled from the AR camera picture.
 * NumberedPicture writes each pixel's own position into its colour, a tick of the test world
 * draws, and SourcesOf reads the positions back from the target, so a test compares which picture
 * pixel landed where. The picture has to be set and the camera made before the tick. Targets start
 * with a fill value that tells drawn pixels from untouched ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestro/backends/desktop/camera_picture_renderer.h"
#include "kestro/platform/engine/rendering.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;

// Each picture pixel is (column, row, 100 + column + 10 * row, 200).
std::shared_ptr<Texture> NumberedPicture(int width, int height) {
    auto picture = std::make_shared<Texture>(width, height);
    auto& pixels = picture->pixels();
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const auto at = static_cast<std::size_t>((row * width + column) * 4);
            pixels[at] = static_cast<std::uint8_t>(column);
            pixels[at + 1] = static_cast<std::uint8_t>(row);
            // Ties blue to red and green, so a blended or made-up pixel fits no position. The sum
            // has to stay within 255: column 7 of row 3 gives 137, but a value that wrapped here
            // would no longer match the int sum in SourcesOf.
            pixels[at + 2] = static_cast<std::uint8_t>(100 + column + 10 * row);
            pixels[at + 3] = 200;
        }
    return picture;
}

// The picture pixel each target pixel shows, as (column, row), rows top to bottom.
using Grid = std::vector<std::vector<std::pair<int, int>>>;

Grid SourcesOf(const RenderTexture& target) {
    Grid grid(static_cast<std::size_t>(target.height()));
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const auto at = static_cast<std::size_t>((y * target.width() + x) * 4);
            const auto& p = target.pixels();
            // A target still holding MakeCamera's fill fails here: red and green of 7 would need a
            // blue of 100 + 7 + 70 = 177.
            EXPECT_EQ(p[at + 2], 100 + p[at] + 10 * p[at + 1])
                << "pixel " << x << "," << y << " is not from the picture";
            // The picture's own alpha is 200, so 255 shows that alpha is set rather than copied.
            EXPECT_EQ(p[at + 3], 255) << "the camera feed is opaque";
            grid[static_cast<std::size_t>(y)].push_back({p[at], p[at + 1]});
        }
    return grid;
}

class CameraPictureRendererTest : public ::testing::Test {
protected:
    CameraPictureRendererTest() {
        world.engine().RegisterScene(0, "render", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
    }

    Camera& MakeCamera(int width, int height) {
        auto& camera = scene->CreateGameObject("Camera").AttachComponent<Camera>();
        camera.drawTarget = std::make_shared<RenderTexture>(width, height);
        std::fill(camera.drawTarget->pixels().begin(), camera.drawTarget->pixels().end(), 7);
        return camera;
    }

    kestro::test::TestWorld world;
    Scene* scene = nullptr;
};

TEST_F(CameraPictureRendererTest, PictureCoversTheTargetCroppedAtItsCentre) {
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, targetWidth, targetHeight;
        Grid expected;
    };
    // The picture is scaled to cover the target and sampled at pixel centres. For 8 x 4 onto 2 x
    // 2, a target pixel spans two picture pixels and columns 2 to 5 remain after the crop; the
    // centres land on columns 2 + 1 = 3 and 2 + 3 = 5, and on rows 1 and 3.
    const Case cases[] = {
        {"wide picture, square target", 4, 2, 2, 2, {{{1, 0}, {2, 0}}, {{1, 1}, {2, 1}}}},
        {"tall picture, square target", 2, 4, 2, 2, {{{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}}},
        {"same size", 2, 2, 2, 2, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}},
        {"small picture scaled up", 2, 1, 4, 2, {{{0, 0}, {0, 0}, {1, 0}, {1, 0}}, {{0, 0}, {0, 0}, {1, 0}, {1, 0}}}},
        {"large picture scaled down", 8, 4, 2, 2, {{{3, 1}, {5, 1}}, {{3, 3}, {5, 3}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.ar().cameraPicture = NumberedPicture(c.pictureWidth, c.pictureHeight);
        Camera& camera = MakeCamera(c.targetWidth, c.targetHeight);
        world.Tick();
        EXPECT_EQ(SourcesOf(*camera.drawTarget), c.expected);
        Destroy(&camera.gameObject());
    }
}

TEST_F(CameraPictureRendererTest, NoPictureGivesOpaqueBlack) {
    Camera& camera = MakeCamera(3, 2);
    world.Tick();
    EXPECT_EQ(camera.drawTarget->pixels(), (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                                                      0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST_F(CameraPictureRendererTest, OnlyActiveEnabledCamerasAreFilled) {
    world.ar().cameraPicture = NumberedPicture(2, 2);
    Camera& drawn = MakeCamera(2, 2);
    Camera& disabled = MakeCamera(2, 2);
    disabled.SetEnabled(false);
    Camera& hidden = MakeCamera(2, 2);
    hidden.gameObject().SetActive(false);
    auto& screenCamera = scene->CreateGameObject("Screen camera").AttachComponent<Camera>();

    world.Tick();
    EXPECT_EQ(SourcesOf(*drawn.drawTarget), (Grid{{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}));
    const std::vector<std::uint8_t> untouched(2 * 2 * 4, 7);
    EXPECT_EQ(disabled.drawTarget->pixels(), untouched);
    EXPECT_EQ(hidden.drawTarget->pixels(), untouched);
    // A camera without a target has to pass through the tick without being given one.
    EXPECT_EQ(screenCamera.drawTarget, nullptr);
}

}  // namespace

}  // namespace kestro::test
