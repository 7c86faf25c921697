/*
 * Checks how textures are stored, block-compressed by the graphics backend and decoded again. The
 * tests write raw bytes through pixels(), call Compress, which replaces them with BC1 or BC3
 * blocks, and read the picture back through DecompressedPixels, which gives four channels per
 * pixel whatever the source format was. Encoding loses precision, so round trips compare within a
 * tolerance. The last test skips the encoder and hands over blocks written byte by byte, so there
 * the decoded colours must match exactly.
 */
#include "kestro/platform/engine/texture.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace kestro::test {

namespace {

using engine::Texture;
using engine::TextureFormat;
using Rgba = std::array<int, 4>;

// The pixel at index i (row-major) of a decompressed texture.
Rgba PixelAt(const std::vector<std::uint8_t>& pixels, std::size_t i) {
    // The stride is 4 even for a texture that began as RGB24, because decoding adds an alpha
    // channel. The index is not checked, so i must stay below pixels.size() / 4.
    return {pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]};
}

// Paints the columns from x0 up to but not including x1 over the full height. The channel count
// sets the stride, so both formats work, and for RGB24 the fourth value of the colour is not read.
// Call it before Compress, which empties pixels().
void Fill(Texture& texture, int x0, int x1, const Rgba& colour) {
    const int channels = texture.channels();
    for (int y = 0; y < texture.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            for (int c = 0; c < channels; ++c) {
                texture.pixels()[static_cast<std::size_t>((y * texture.width() + x) * channels + c)] =
                    static_cast<std::uint8_t>(colour[c]);
            }
        }
    }
}

// Compares red, green and blue only; the alpha in want is ignored, so a test that cares about
// alpha has to check it separately.
void ExpectClose(const Rgba& got, const Rgba& want, int tolerance, const char* where) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << " channel " << c;
}

TEST(Texture, NewTexturesAreZeroedAtTheirSize) {
    const Texture rgba(3, 2);
    EXPECT_EQ(rgba.channels(), 4);
    // 3 x 2 pixels of 4 bytes make 24; the RGB24 texture below needs 3 x 2 x 3 = 18.
    EXPECT_EQ(rgba.pixels(), std::vector<std::uint8_t>(24, 0));
    const Texture rgb(3, 2, TextureFormat::RGB24);
    EXPECT_EQ(rgb.channels(), 3);
    EXPECT_EQ(rgb.pixels(), std::vector<std::uint8_t>(18, 0));
    EXPECT_FALSE(rgba.isCompressed());
    const engine::RenderTexture target(5, 3, 16);
    EXPECT_EQ(target.depthBits(), 16);
    // 5 x 3 x 4 = 60 bytes: the depth bits add nothing to the colour pixels.
    EXPECT_EQ(target.pixels(), std::vector<std::uint8_t>(60, 0));
}

TEST(Texture, CompressMakesOneBlockPerStartedFourByFourTile) {
    // The size is the width and height in tiles, each rounded up, times the block size: 9 x 5
    // takes 3 x 2 blocks of 8 bytes, 48 in all. The RGBA32 cases get 16-byte blocks because a new
    // texture is all zero, alpha included, and so counts as translucent; filled with opaque pixels
    // they would take 8.
    const struct {
        int width, height;
        TextureFormat format;
        std::size_t bytes;
    } cases[] = {
        {1, 1, TextureFormat::RGBA32, 16},     {4, 4, TextureFormat::RGBA32, 16},
        {5, 3, TextureFormat::RGBA32, 2 * 16}, {9, 5, TextureFormat::RGB24, 3 * 2 * 8},
        {4, 4, TextureFormat::RGB24, 8},       {3, 7, TextureFormat::RGB24, 2 * 8},
    };
    for (const auto& c : cases) {
        Texture texture(c.width, c.height, c.format);
        backends::graphics::Compress(texture);
        EXPECT_TRUE(texture.isCompressed());
        EXPECT_EQ(texture.compressedBlocks().size(), c.bytes) << c.width << "x" << c.height;
    }
    // A texture without pixels has nothing to encode, so it stays uncompressed instead of becoming
    // one with zero blocks.
    Texture empty;
    backends::graphics::Compress(empty);
    EXPECT_FALSE(empty.isCompressed());
}

TEST(Texture, SolidColoursDecodeBackClose) {
    Texture rgb(8, 4, TextureFormat::RGB24);
    Fill(rgb, 0, 8, {200, 100, 50, 0});
    backends::graphics::Compress(rgb);
    EXPECT_EQ(rgb.blockFormat(), engine::BlockFormat::BC1);
    ASSERT_EQ(rgb.compressedBlocks().size(), 16u);
    const auto opaque = rgb.DecompressedPixels();
    ASSERT_EQ(opaque.size(), 8u * 4u * 4u);
    // BC1 end points keep only 5 bits of red and blue, steps of about 8, so a value can come back
    // off by about 4.
    for (std::size_t i = 0; i < 32; ++i) ExpectClose(PixelAt(opaque, i), {200, 100, 50, 255}, 4, "BC1");

    Texture rgba(4, 4);
    Fill(rgba, 0, 4, {30, 220, 140, 128});
    backends::graphics::Compress(rgba);
    EXPECT_EQ(rgba.blockFormat(), engine::BlockFormat::BC3);
    ASSERT_EQ(rgba.compressedBlocks().size(), 16u);
    const auto translucent = rgba.DecompressedPixels();
    for (std::size_t i = 0; i < 16; ++i) {
        ExpectClose(PixelAt(translucent, i), {30, 220, 140, 128}, 4, "BC3");
        // ExpectClose skips alpha, hence this check. The bound is tighter than for colour because
        // BC3 stores its alpha end points with all 8 bits.
        EXPECT_NEAR(PixelAt(translucent, i)[3], 128, 2);
    }
}

TEST(Texture, ACompressedTextureHoldsOnlyItsBlocks) {
    // An opaque picture takes BC1 (an eighth of its RGBA bytes); one with any translucent pixel BC3 (a quarter).
    const struct {
        int alphaOfOnePixel;
        engine::BlockFormat format;
        double share;
    } cases[] = {{255, engine::BlockFormat::BC1, 0.125}, {254, engine::BlockFormat::BC3, 0.25}};
    for (const auto& c : cases) {
        Texture texture(64, 32);
        Fill(texture, 0, 64, {10, 20, 30, 255});
        // Byte 403 is the alpha of pixel 100, in row 1, column 36. A value of 254, one step below
        // opaque, in this single pixel must be enough to switch the whole texture to BC3.
        texture.pixels()[4 * 100 + 3] = static_cast<std::uint8_t>(c.alphaOfOnePixel);
        const std::size_t rgbaBytes = 64 * 32 * 4;
        ASSERT_EQ(texture.bytesHeld(), rgbaBytes);
        backends::graphics::Compress(texture);
        EXPECT_EQ(texture.blockFormat(), c.format);
        EXPECT_TRUE(texture.pixels().empty());
        EXPECT_EQ(texture.width(), 64);
        EXPECT_EQ(texture.height(), 32);
        // 64 x 32 pixels are 128 tiles: 1024 bytes in BC1 and 2048 in BC3, out of 8192. Both
        // shares are exact in binary, so the cast drops nothing.
        EXPECT_EQ(texture.bytesHeld(), static_cast<std::size_t>(rgbaBytes * c.share));
        // By now pixels() is empty, and a second call must not take that for an empty picture and
        // lose the blocks.
        backends::graphics::Compress(texture);
        EXPECT_EQ(texture.blockFormat(), c.format) << "compressing twice keeps the blocks";
    }
}

TEST(Texture, PartialBlocksRepeatTheEdgePixels) {
    // Blue 4x4 tile then one red column: the second block holds only red, padded with red.
    Texture rgb(5, 1, TextureFormat::RGB24);
    Fill(rgb, 0, 4, {0, 0, 255, 0});
    Fill(rgb, 4, 5, {255, 0, 0, 0});
    backends::graphics::Compress(rgb);
    ASSERT_EQ(rgb.compressedBlocks().size(), 16u);
    const auto pixels = rgb.DecompressedPixels();
    // The second block covers columns 4 to 7, but only column 4 belongs to the picture; decoding
    // has to cut the padding off again.
    ASSERT_EQ(pixels.size(), 5u * 4u) << "only the picture's own pixels come back";
    for (std::size_t x = 0; x < 4; ++x) ExpectClose(PixelAt(pixels, x), {0, 0, 255, 255}, 4, "left");
    ExpectClose(PixelAt(pixels, 4), {255, 0, 0, 255}, 4, "right");
}

TEST(Texture, BlocksDecompressToTheirPaletteColours) {
    // End points pure red and pure blue; each row's four pixels take indices 0, 1, 2, 3.
    const std::vector<std::uint8_t> fourColours{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    // The order of the end points selects the mode. Stored low byte first, 0xF800 (red) before
    // 0x001F (blue) is the larger first and gives four colours; swapped, index 2 becomes the
    // midpoint and index 3 transparent black. Each 0xE4 is 11 10 01 00 in bits, read from the low
    // end as 0, 1, 2, 3.
    const std::vector<std::uint8_t> threeColours{0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    // Alpha end points 255 and 0 with indices 0 to 7 for the first eight pixels, 0 after.
    std::vector<std::uint8_t> withAlpha{0xFF, 0x00, 0x88, 0xC6, 0xFA, 0x00, 0x00, 0x00};
    // A BC3 block is 8 bytes of alpha followed by 8 of colour, so the order matters. The alpha
    // indices take 3 bits each from the low end: 88 C6 FA read as 0xFAC688 gives 0, 1, 2 and so on
    // to 7.
    withAlpha.insert(withAlpha.end(), fourColours.begin(), fourColours.end());
    const struct {
        const char* name;
        engine::BlockFormat format;
        std::vector<std::uint8_t> block;
        std::array<Rgba, 4> row;
        // Alpha of pixels 0 to 7. For BC3, index k from 2 to 7 gives 255 * (8 - k) / 7 rounded
        // down: 218 for 2, 36 for 7.
        std::array<int, 8> alpha;
    } cases[] = {
        {"BC1, four colours",
         engine::BlockFormat::BC1,
         fourColours,
         {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
         {255, 255, 255, 255, 255, 255, 255, 255}},
        {"BC1, three colours and transparent",
         engine::BlockFormat::BC1,
         threeColours,
         {{{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
         {255, 255, 255, 0, 255, 255, 255, 0}},
        {"BC3",
         engine::BlockFormat::BC3,
         withAlpha,
         {{{255, 0, 0, 0}, {0, 0, 255, 0}, {170, 0, 85, 0}, {85, 0, 170, 0}}},
         {255, 0, 218, 182, 145, 109, 72, 36}},
    };
    for (const auto& c : cases) {
        Texture texture(4, 4);
        texture.UseBlocks({c.format, c.block});
        const auto pixels = texture.DecompressedPixels();
        ASSERT_EQ(pixels.size(), 64u) << c.name;
        for (std::size_t i = 0; i < 16; ++i) {
            const Rgba got = PixelAt(pixels, i);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], c.row[i % 4][k]) << c.name << " pixel " << i;
            // Pixels 8 to 15 have alpha index 0 in the BC3 block, which is the end point 255. BC1
            // has no separate alpha, so there it follows the colour index of the row.
            EXPECT_EQ(got[3], i < 8 ? c.alpha[i] : (c.format == engine::BlockFormat::BC3 ? 255 : c.row[i % 4][3]))
                << c.name << " pixel " << i;
        }
    }
}

}  // namespace

}  // namespace kestro::test
