/*
 * Compresses textures into 4x4 pixel blocks with stb_dxt, whose implementation is compiled here
 * and must be compiled in only one source file. The free functions reach the compressor through
 * one shared instance.
 */
#include "kestro/backends/graphics/png_jpeg_codec.h"

#include <algorithm>
#include <cstring>  // memcpy, which the block compressor uses without including

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace kestro::backends::graphics {
namespace {

// Widens both sides before multiplying, so the product is not computed in int.
std::size_t PixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace
}  // namespace kestro::backends::graphics

namespace kestro::backends::graphics {

using namespace engine;

// Sides are rounded up to whole blocks: 5x3 pixels make 2x1 blocks, which is 16 bytes as BC1 or 32
// as BC3. The input texture is left unchanged.
TextureBlocks StbBlockCompressor::Blocks(const Texture& texture) const {
    const int width = texture.width();
    const int height = texture.height();
    const std::vector<std::uint8_t>& pixels = texture.pixels();
    const int channelCount = texture.channels();
    if (width == 0 || height == 0 ||
        pixels.size() != PixelCount(width, height) * static_cast<std::size_t>(channelCount))
        return {};
    const bool withAlpha = !texture.IsOpaque();
    const std::size_t blockBytes = withAlpha ? 16 : 8;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    std::vector<std::uint8_t> blocks(PixelCount(blocksX, blocksY) * blockBytes);
    std::uint8_t source[16 * 4];
    std::uint8_t* out = blocks.data();
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            // Pixels past the right or bottom edge repeat the last column or row.
            for (int y = 0; y < 4; ++y) {
                // With height 3, the fourth row of the first block reads row 2 again.
                const int sy = std::min(by * 4 + y, height - 1);
                for (int x = 0; x < 4; ++x) {
                    const int sx = std::min(bx * 4 + x, width - 1);
                    // In a texture 5 wide with 3 channels, column 2 of row 1 is pixel 7 and starts
                    // at byte 21.
                    const std::uint8_t* p = &pixels[(PixelCount(width, sy) + static_cast<std::size_t>(sx)) *
                                                    static_cast<std::size_t>(channelCount)];
                    std::uint8_t* q = &source[(y * 4 + x) * 4];
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    // stb_dxt expects four bytes per pixel, so pixels without alpha are filled up
                    // as opaque.
                    q[3] = channelCount == 4 ? p[3] : 255;
                }
            }
            // The alpha flag also decides how much is written, 16 bytes or 8, so it has to agree
            // with blockBytes, by which out advances.
            stb_compress_dxt_block(out, source, withAlpha ? 1 : 0, STB_DXT_HIGHQUAL);
            out += blockBytes;
        }
    }
    return {withAlpha ? BlockFormat::BC3 : BlockFormat::BC1, std::move(blocks)};
}

const StbBlockCompressor& Compressor() {
    static const StbBlockCompressor compressor;
    return compressor;
}

TextureBlocks CompressedBlocks(const Texture& texture) { return Compressor().Blocks(texture); }

void Compress(Texture& texture) { platform::Compress(Compressor(), texture); }

}  // namespace kestro::backends::graphics
