/*
 * Holds pictures in memory and packs them into BC1 or BC3 blocks. CompressedBlocks reads the
 * pixels and builds the blocks without changing the texture; UseBlocks then installs them and
 * drops the pixels. Compress does both in turn, and does nothing for a texture that is already
 * compressed.
 */
#include "platform/graphics/texture.h"

#include <algorithm>
#include <cstring>  // memcpy, which the block compressor uses without including

#include "platform/engine/log.h"

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace engine {
namespace {

// Widened before multiplying: 50000 by 50000 would overflow an int.
std::size_t PixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

// pixels_ is sized from the members before it, so they must stay declared ahead of it. Negative
// sides become 0; 3 by 2 in RGB24 takes 18 zeroed bytes.
Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      pixels_(PixelCount(width_, height_) * static_cast<std::size_t>(channels()), 0) {}

bool Texture::IsOpaque() const {
    if (format_ != TextureFormat::RGBA32) return true;
    for (std::size_t i = 3; i < pixels_.size(); i += 4)
        if (pixels_[i] != 255) return false;
    return true;
}

void Texture::Compress() {
    if (isCompressed() || width_ == 0 || height_ == 0) return;
    // pixels() hands out the vector itself, so a caller may have resized it.
    if (pixels_.size() != PixelCount(width_, height_) * static_cast<std::size_t>(channels())) {
        LogError("Texture " + name + ": pixel buffer does not match its size; not compressed");
        return;
    }
    UseBlocks(CompressedBlocks());
}

void Texture::UseBlocks(TextureBlocks blocks) {
    if (blocks.format == BlockFormat::None) return;
    blocks_ = std::move(blocks.bytes);
    blockFormat_ = blocks.format;
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<std::uint8_t>().swap(pixels_);
}

TextureBlocks Texture::CompressedBlocks() const {
    const int channelCount = channels();
    if (width_ == 0 || height_ == 0 ||
        pixels_.size() != PixelCount(width_, height_) * static_cast<std::size_t>(channelCount))
        return {};
    const bool withAlpha = !IsOpaque();
    // A 4 by 4 block takes 16 bytes in BC3 and 8 in BC1. An RGBA32 picture without transparency
    // therefore gets the smaller form.
    const std::size_t blockBytes = withAlpha ? 16 : 8;
    // Rounds up: 10 by 6 pixels need 3 by 2 blocks, 48 bytes in BC1.
    const int blocksX = (width_ + 3) / 4;
    const int blocksY = (height_ + 3) / 4;
    std::vector<std::uint8_t> blocks(PixelCount(blocksX, blocksY) * blockBytes);
    std::uint8_t source[16 * 4];
    std::uint8_t* out = blocks.data();
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            // Pixels past the right or bottom edge repeat the last column or row.
            for (int y = 0; y < 4; ++y) {
                const int sy = std::min(by * 4 + y, height_ - 1);
                for (int x = 0; x < 4; ++x) {
                    // With width 5, the second block reads column 4 four times.
                    const int sx = std::min(bx * 4 + x, width_ - 1);
                    const std::uint8_t* p = &pixels_[(PixelCount(width_, sy) + static_cast<std::size_t>(sx)) *
                                                     static_cast<std::size_t>(channelCount)];
                    std::uint8_t* q = &source[(y * 4 + x) * 4];
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    // The compressor takes four channels per pixel, so RGB24 gets an opaque alpha.
                    q[3] = channelCount == 4 ? p[3] : 255;
                }
            }
            stb_compress_dxt_block(out, source, withAlpha ? 1 : 0, STB_DXT_HIGHQUAL);
            out += blockBytes;
        }
    }
    return {withAlpha ? BlockFormat::BC3 : BlockFormat::BC1, std::move(blocks)};
}

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      depthBits_(depthBits),
      pixels_(PixelCount(width_, height_) * 4, 0) {}

}  // namespace engine
