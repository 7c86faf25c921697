#include "platform/graphics/texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using engine::Texture;
using engine::TextureFormat;
using Rgba = std::array<int, 4>;

Rgba Expand565(int c) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// Decodes one BC1 colour block (8 bytes) into 16 pixels.
std::array<Rgba, 16> DecodeColourBlock(const std::uint8_t* block) {
    const int c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    const Rgba a = Expand565(c0), b = Expand565(c1);
    std::array<Rgba, 4> palette{a, b, {}, {}};
    for (int k = 0; k < 3; ++k) {
        palette[2][k] = c0 > c1 ? (2 * a[k] + b[k]) / 3 : (a[k] + b[k]) / 2;
        palette[3][k] = c0 > c1 ? (a[k] + 2 * b[k]) / 3 : 0;
    }
    palette[2][3] = palette[3][3] = 255;
    const std::uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
    std::array<Rgba, 16> pixels{};
    for (int i = 0; i < 16; ++i) pixels[i] = palette[(indices >> (2 * i)) & 3];
    return pixels;
}

// The alpha half of a BC3 block (8 bytes) into 16 values.
std::array<int, 16> DecodeAlphaBlock(const std::uint8_t* block) {
    const int a0 = block[0], a1 = block[1];
    std::array<int, 8> palette{a0, a1};
    for (int i = 1; i < 7; ++i) {
        palette[i + 1] = a0 > a1 ? ((7 - i) * a0 + i * a1) / 7 : (i < 5 ? ((5 - i) * a0 + i * a1) / 5 : (i == 5 ? 0 : 255));
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    std::array<int, 16> alpha{};
    for (int i = 0; i < 16; ++i) alpha[i] = palette[(bits >> (3 * i)) & 7];
    return alpha;
}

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

void ExpectClose(const Rgba& got, const Rgba& want, int tolerance, const char* where) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << " channel " << c;
}

TEST(Texture, NewTexturesAreZeroedAtTheirSize) {
    const Texture rgba(3, 2);
    EXPECT_EQ(rgba.channels(), 4);
    EXPECT_EQ(rgba.pixels(), std::vector<std::uint8_t>(24, 0));
    const Texture rgb(3, 2, TextureFormat::RGB24);
    EXPECT_EQ(rgb.channels(), 3);
    EXPECT_EQ(rgb.pixels(), std::vector<std::uint8_t>(18, 0));
    EXPECT_FALSE(rgba.isCompressed());
    const engine::RenderTexture target(5, 3, 16);
    EXPECT_EQ(target.depthBits(), 16);
    EXPECT_EQ(target.pixels(), std::vector<std::uint8_t>(60, 0));
}

TEST(Texture, CompressMakesOneBlockPerStartedFourByFourTile) {
    const struct {
        int width, height;
        TextureFormat format;
        std::size_t bytes;
    } cases[] = {
        {1, 1, TextureFormat::RGBA32, 16},
        {4, 4, TextureFormat::RGBA32, 16},
        {5, 3, TextureFormat::RGBA32, 2 * 16},
        {9, 5, TextureFormat::RGB24, 3 * 2 * 8},
        {4, 4, TextureFormat::RGB24, 8},
        {3, 7, TextureFormat::RGB24, 2 * 8},
    };
    for (const auto& c : cases) {
        Texture texture(c.width, c.height, c.format);
        texture.Compress();
        EXPECT_TRUE(texture.isCompressed());
        EXPECT_EQ(texture.compressedBlocks().size(), c.bytes) << c.width << "x" << c.height;
    }
    Texture empty;
    empty.Compress();
    EXPECT_FALSE(empty.isCompressed());
}

TEST(Texture, SolidColoursDecodeBackClose) {
    Texture rgb(8, 4, TextureFormat::RGB24);
    Fill(rgb, 0, 8, {200, 100, 50, 0});
    rgb.Compress();
    EXPECT_EQ(rgb.blockFormat(), engine::BlockFormat::BC1);
    ASSERT_EQ(rgb.compressedBlocks().size(), 16u);
    for (int block = 0; block < 2; ++block) {
        for (const auto& pixel : DecodeColourBlock(&rgb.compressedBlocks()[block * 8])) {
            ExpectClose(pixel, {200, 100, 50, 255}, 4, "BC1");
        }
    }

    Texture rgba(4, 4);
    Fill(rgba, 0, 4, {30, 220, 140, 128});
    rgba.Compress();
    EXPECT_EQ(rgba.blockFormat(), engine::BlockFormat::BC3);
    ASSERT_EQ(rgba.compressedBlocks().size(), 16u);
    for (const int alpha : DecodeAlphaBlock(rgba.compressedBlocks().data())) EXPECT_NEAR(alpha, 128, 2);
    for (const auto& pixel : DecodeColourBlock(&rgba.compressedBlocks()[8])) ExpectClose(pixel, {30, 220, 140, 255}, 4, "BC3");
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
        texture.pixels()[4 * 100 + 3] = static_cast<std::uint8_t>(c.alphaOfOnePixel);
        const std::size_t rgbaBytes = 64 * 32 * 4;
        ASSERT_EQ(texture.bytesHeld(), rgbaBytes);
        texture.Compress();
        EXPECT_EQ(texture.blockFormat(), c.format);
        EXPECT_TRUE(texture.pixels().empty());
        EXPECT_EQ(texture.width(), 64);
        EXPECT_EQ(texture.height(), 32);
        EXPECT_EQ(texture.bytesHeld(), static_cast<std::size_t>(rgbaBytes * c.share));
        texture.Compress();
        EXPECT_EQ(texture.blockFormat(), c.format) << "compressing twice keeps the blocks";
    }
}

TEST(Texture, PartialBlocksRepeatTheEdgePixels) {
    // Blue 4x4 tile then one red column: the second block holds only red, padded with red.
    Texture rgb(5, 1, TextureFormat::RGB24);
    Fill(rgb, 0, 4, {0, 0, 255, 0});
    Fill(rgb, 4, 5, {255, 0, 0, 0});
    rgb.Compress();
    ASSERT_EQ(rgb.compressedBlocks().size(), 16u);
    for (const auto& pixel : DecodeColourBlock(&rgb.compressedBlocks()[0])) ExpectClose(pixel, {0, 0, 255, 255}, 4, "left");
    for (const auto& pixel : DecodeColourBlock(&rgb.compressedBlocks()[8])) ExpectClose(pixel, {255, 0, 0, 255}, 4, "right");
}

}  // namespace
