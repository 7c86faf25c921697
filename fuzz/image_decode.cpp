// Downloaded bytes decoded as a picture; a small decoded picture then goes where downloads go:
// through the disk store's PNG round trip and the in-memory block compression.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/graphics/image_codec.h"
#include "texture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    const auto texture = engine::DecodeImage(bytes, &error);
    fuzz::CheckDecoded(texture, error);
    if (!texture) return 0;
    fuzz::Require(engine::DetectImageFormat(bytes) != engine::ImageFormat::Unknown, "unknown bytes decoded");

    // Bigger pictures cost time without reaching other code.
    if (texture->width() * texture->height() > 64 * 64) return 0;
    const auto png = engine::EncodePng(*texture);
    fuzz::Require(!png.empty(), "a decoded picture does not encode as PNG");
    const auto again = engine::DecodeImage(png, &error);
    fuzz::Require(again && again->width() == texture->width() && again->height() == texture->height() &&
                      again->pixels() == texture->pixels(),
                  "a picture changes on its way through PNG");

    engine::Texture compressed = *texture;
    compressed.Compress();
    const std::size_t blocks = static_cast<std::size_t>((texture->width() + 3) / 4) *
                               static_cast<std::size_t>((texture->height() + 3) / 4);
    fuzz::Require(compressed.compressedBlocks().size() == blocks * 16, "the blocks do not cover the picture");
    fuzz::Require(compressed.pixels() == texture->pixels(), "compression changed the readable pixels");
    return 0;
}
