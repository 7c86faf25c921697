/*
 * Tests the layer between picture code and the codec a platform supplies. The platform functions
 * find the codec and compressor through the running engine, so the tests call them with no engine,
 * from a worker thread while one runs, and after it has gone. Saving and loading files take the
 * codec as an argument and need no engine. Test pictures are encoded through the backend directly
 * where the input must be valid on its own.
 */
#include "kestro/platform/graphics/image_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/graphics/texture_compression.h"

namespace kestro::test {
namespace {

// Pixels are four bytes each with alpha last, so alpha sits at indices 3, 7, 11 and so on.
engine::Texture Opaque(int width, int height) {
    engine::Texture picture(width, height);
    picture.name = "opaque";
    for (std::size_t i = 3; i < picture.pixels().size(); i += 4) picture.pixels()[i] = 255;
    return picture;
}

TEST(PictureCodecSeam, WithNoPlatformCodecEveryCallFailsSayingSo) {
    // An engine left behind by another test would supply a codec and defeat the checks below.
    ASSERT_FALSE(engine::Engine::HasCurrent());
    const auto png = backends::graphics::EncodePng(Opaque(4, 4));
    // EncodePng and Compress take no error argument here, so their failures are looked for in the
    // log.
    engine::LogCapture log;
    std::string error;
    EXPECT_EQ(platform::DecodeImage(png, &error), nullptr);
    EXPECT_EQ(error, "the platform has no picture codec");
    error.clear();
    EXPECT_FALSE(platform::ReadImageSize(png, &error));
    EXPECT_EQ(error, "the platform has no picture codec");
    EXPECT_TRUE(platform::EncodePng(Opaque(4, 4)).empty());
    engine::Texture texture = Opaque(4, 4);
    platform::Compress(texture);
    EXPECT_FALSE(texture.isCompressed());
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"cannot encode texture \"opaque\": the platform has no picture codec",
                                        "Texture opaque: the platform has no block compressor; not compressed"}));
}

// Workers decode with what the running engine's platform provides, never reaching the engine.
TEST(PictureCodecSeam, WorkersUseTheCodecOfTheRunningEnginesPlatform) {
    const auto png = backends::graphics::EncodePng(Opaque(6, 5));
    std::shared_ptr<engine::Texture> decoded;
    engine::TextureBlocks blocks;
    {
        engine::Services services;
        services.pictures = &backends::graphics::Codec();
        services.compressor = &backends::graphics::Compressor();
        engine::Engine running(services);
        std::thread worker([&] {
            decoded = platform::DecodeImage(png);
            blocks = platform::CompressedBlocks(Opaque(6, 5));
        });
        // Joined while the engine still exists, since the worker uses its codec. The join also
        // makes the worker's results visible to this thread.
        worker.join();
    }
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width(), 6);
    EXPECT_EQ(decoded->height(), 5);
    // The picture has no transparency, and BC1 is the format chosen for it.
    EXPECT_EQ(blocks.format, engine::BlockFormat::BC1);
    EXPECT_EQ(engine::Engine::SharedPictureCodec(), nullptr) << "gone with the engine";
    EXPECT_EQ(engine::Engine::SharedTextureCompressor(), nullptr);
}

TEST(PictureCodecSeam, FilesAreEncodedByTheirExtensionWithTheCodecGiven) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "picture_codec_seam";
    // Clears what an earlier run may have left, so the files loaded below are the ones saved here.
    std::filesystem::remove_all(folder);
    const auto& codec = backends::graphics::Codec();
    const engine::Texture picture = Opaque(8, 8);
    std::string error;
    // Neither the folder nor "a" exists yet, so saving has to create them, and the extension is
    // matched whatever its case.
    ASSERT_TRUE(platform::SaveImageFile(codec, folder / "a" / "p.PNG", picture, &error)) << error;
    ASSERT_TRUE(platform::SaveImageFile(codec, folder / "p.Jpeg", picture, &error)) << error;
    EXPECT_FALSE(platform::SaveImageFile(codec, folder / "p.gif", picture, &error));
    EXPECT_EQ(error, "cannot save " + (folder / "p.gif").string() + ": only .png, .jpg and .jpeg are supported");
    const auto png = platform::LoadImageFile(codec, folder / "a" / "p.PNG", &error);
    ASSERT_NE(png, nullptr) << error;
    // PNG is lossless, so the pixels must match exactly; JPEG is not, so only its width is
    // compared.
    EXPECT_EQ(png->pixels(), picture.pixels());
    const auto jpeg = platform::LoadImageFile(codec, folder / "p.Jpeg", &error);
    ASSERT_NE(jpeg, nullptr) << error;
    EXPECT_EQ(jpeg->width(), 8);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestro::test
