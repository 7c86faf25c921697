/*
 * Holds texture contents in memory, raw or as compressed blocks, and expands BC1 and BC3 blocks
 * into RGBA. A Texture starts with zeroed pixels; UseBlocks swaps them for blocks, from which
 * DecompressedPixels builds a new picture tile by tile through the two block decoders. A
 * RenderTexture allocates its pixels on first access. UseBlocks and the writable access to a
 * RenderTexture raise a revision number.
 */
#include "kestro/platform/engine/texture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kestro/platform/engine/log.h"

namespace kestro::engine {
namespace {

// Widened before multiplying, so large sides do not overflow int. A negative side would turn into
// a huge count, which is why the constructors clamp to 0.
std::size_t PixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

// Members are initialised in the order they are declared, so width_ and height_ must be declared
// before pixels_, whose size is computed from them.
Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format),
      pixels_(PixelCount(width_, height_) * static_cast<std::size_t>(channels()), 0) {}

// Formats other than RGBA32 count as opaque without a look at the pixels. In RGBA32 alpha is every
// fourth byte, starting at index 3.
bool Texture::IsOpaque() const {
    if (format_ != TextureFormat::RGBA32) return true;
    for (std::size_t i = 3; i < pixels_.size(); i += 4)
        if (pixels_[i] != 255) return false;
    return true;
}

void Texture::UseBlocks(TextureBlocks blocks) {
    if (blocks.format == BlockFormat::None) return;
    blocks_ = std::move(blocks.bytes);
    blockFormat_ = blocks.format;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::uint8_t>().swap(pixels_);
    ++revision_;
}

namespace {

// Widens each channel to 8 bits by repeating its top bits at the bottom, so that the full range is
// reached: red 31 gives 248 | 7 = 255, where the shift alone would stop at 248.
void Expand565(std::uint16_t c, int rgb[3]) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// One BC1 colour block into 16 RGBA pixels. BC3's colour half always has four colours; a BC1
// block whose first end point is not the larger has three and a transparent black.
void DecodeColourBlock(const std::uint8_t* block, std::uint8_t out[16][4], bool fourColours) {
    const std::uint16_t c0 = static_cast<std::uint16_t>(block[0] | (block[1] << 8));
    const std::uint16_t c1 = static_cast<std::uint16_t>(block[2] | (block[3] << 8));
    int palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    const bool interpolateThirds = fourColours || c0 > c1;
    for (int k = 0; k < 3; ++k) {
        // For channel values 255 and 0 the thirds are 170 and 85; the three-colour form has the
        // middle value 127 instead.
        palette[2][k] = interpolateThirds ? (2 * palette[0][k] + palette[1][k]) / 3
                                          : (palette[0][k] + palette[1][k]) / 2;
        palette[3][k] = interpolateThirds ? (palette[0][k] + 2 * palette[1][k]) / 3 : 0;
    }
    for (int i = 0; i < 4; ++i) palette[i][3] = (i == 3 && !interpolateThirds) ? 0 : 255;
    // Two bits per pixel, with the first pixel in the lowest bits. The last byte is made unsigned
    // before the shift, so its top bit does not land in an int's sign bit.
    const std::uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) |
                                  (static_cast<std::uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k) out[i][k] = static_cast<std::uint8_t>(palette[(indices >> (2 * i)) & 3][k]);
}

// The alpha half of a BC3 block into the alpha of 16 pixels.
void DecodeAlphaBlock(const std::uint8_t* block, std::uint8_t out[16][4]) {
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    for (int i = 1; i < 7; ++i) {
        // End points 200 and 60 blend in sevenths: i = 1 gives (6 * 200 + 60) / 7 = 180. End
        // points 60 and 200 blend in fifths, where i = 1 gives 88, and the last two entries are 0
        // and 255. Equal end points take the second form.
        if (a0 > a1) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        else palette[i + 1] = i < 5 ? ((5 - i) * a0 + i * a1) / 5 : (i == 5 ? 0 : 255);
    }
    // The three-bit indices cross byte borders (pixel 2 uses bits 6 to 8), so all 48 bits are
    // gathered first.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i][3] = static_cast<std::uint8_t>(palette[(bits >> (3 * i)) & 7]);
}

}  // namespace

std::vector<std::uint8_t> Texture::DecompressedPixels() const {
    if (!isCompressed()) return {};
    const bool bc3 = blockFormat_ == BlockFormat::BC3;
    const std::size_t blockBytes = bc3 ? 16 : 8;
    // Rounded up, so a 10 x 6 picture takes 3 x 2 blocks: 96 bytes as BC3, 48 as BC1.
    const int blocksX = (width_ + 3) / 4;
    const int blocksY = (height_ + 3) / 4;
    // The loops below read the blocks without further bounds checks and rely on this exact size.
    if (blocks_.size() != PixelCount(blocksX, blocksY) * blockBytes) return {};
    std::vector<std::uint8_t> pixels(PixelCount(width_, height_) * 4);
    std::uint8_t tile[16][4];
    const std::uint8_t* block = blocks_.data();
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx, block += blockBytes) {
            // A BC3 block holds alpha in its first 8 bytes and colour in the last 8. Colour must
            // be decoded first, since it sets every alpha to 255 and the alpha half then replaces
            // that.
            DecodeColourBlock(bc3 ? block + 8 : block, tile, bc3);
            if (bc3) DecodeAlphaBlock(block, tile);
            // Cuts off the part of an edge block outside the picture: at 10 x 6 the last block
            // gives only columns 8 and 9 of rows 4 and 5.
            for (int y = 0; y < 4 && by * 4 + y < height_; ++y)
                for (int x = 0; x < 4 && bx * 4 + x < width_; ++x)
                    std::memcpy(&pixels[(PixelCount(width_, by * 4 + y) + static_cast<std::size_t>(bx * 4 + x)) * 4],
                                tile[y * 4 + x], 4);
        }
    }
    return pixels;
}

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), depthBits_(depthBits) {}

// Counts as a change even if the caller only reads, so readers should use the const overload.
// Writing later through a kept reference does not raise the revision again.
std::vector<std::uint8_t>& RenderTexture::pixels() {
    ++revision_;
    return const_cast<std::vector<std::uint8_t>&>(std::as_const(*this).pixels());
}

const std::vector<std::uint8_t>& RenderTexture::pixels() const {
    // A target takes no pixel memory until first asked for it, and then starts out as zeros.
    if (pixels_.empty()) pixels_.assign(PixelCount(width_, height_) * 4, 0);
    return pixels_;
}

}  // namespace kestro::engine
