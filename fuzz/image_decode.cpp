// Downloaded bytes decoded as a picture, never larger than the side limit; a small decoded
// picture then goes where downloads go: through the disk store's PNG round trip and the
// in-memory block compression, after which only the blocks are held.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "texture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    const auto texture = backends::graphics::DecodeImage(bytes, &error);
    fuzz::CheckDecoded(texture, error);
    if (!texture) return 0;
    fuzz::Require(platform::DetectImageFormat(bytes) != platform::ImageFormat::Unknown, "unknown bytes decoded");

    // Bigger pictures cost time without reaching other code.
    if (texture->width() * texture->height() > 64 * 64) return 0;
    const auto png = backends::graphics::EncodePng(*texture);
    fuzz::Require(!png.empty(), "a decoded picture does not encode as PNG");
    const auto again = backends::graphics::DecodeImage(png, &error);
    fuzz::Require(again && again->width() == texture->width() && again->height() == texture->height() &&
                      again->pixels() == texture->pixels(),
                  "a picture changes on its way through PNG");

    engine::Texture compressed = *texture;
    backends::graphics::Compress(compressed);
    bool opaque = true;
    for (std::size_t i = 3; i < texture->pixels().size(); i += 4) opaque = opaque && texture->pixels()[i] == 255;
    fuzz::Require(compressed.blockFormat() == (opaque ? engine::BlockFormat::BC1 : engine::BlockFormat::BC3),
                  "an opaque picture takes BC1 and any other BC3");
    const std::size_t blocks = static_cast<std::size_t>((texture->width() + 3) / 4) *
                               static_cast<std::size_t>((texture->height() + 3) / 4);
    fuzz::Require(compressed.compressedBlocks().size() == blocks * (opaque ? 8 : 16),
                  "the blocks do not cover the picture");
    fuzz::Require(compressed.pixels().empty() && compressed.width() == texture->width() &&
                      compressed.height() == texture->height(),
                  "a compressed texture keeps its pixels or loses its size");
    return 0;
}
