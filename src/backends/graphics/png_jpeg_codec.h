/*
 * Declares the picture codec and the block compressor that implement the platform interfaces,
 * along with free functions that reach the same work without setting up an object. Codec and
 * Compressor each return one shared instance, and the other free functions go through them.
 * Neither class has data members, so calls leave nothing behind in the objects.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestro/platform/graphics/image_codec.h"
#include "kestro/platform/graphics/texture_compression.h"

namespace kestro::backends::graphics {

// PNG with libpng, JPEG with libjpeg-turbo.
class PngJpegCodec final : public platform::PictureCodec {
public:
    // Reads the header without decoding pixels and without a side limit, so a size returned here
    // may still be refused by Decode.
    std::optional<platform::ImageSize> ReadSize(std::span<const std::uint8_t> bytes, std::string* error) const override;
    // Returns null on failure and, if error is not null, puts the reason there.
    std::shared_ptr<engine::Texture> Decode(std::span<const std::uint8_t> bytes, std::string* error,
                                            int maxSide) const override;
    // Both encoders return an empty vector on failure and log the reason.
    std::vector<std::uint8_t> EncodePng(const engine::Texture& texture, int compressionLevel) const override;
    std::vector<std::uint8_t> EncodeJpeg(const engine::Texture& texture, int quality) const override;
};

// BC1 or BC3 blocks with stb_dxt at its high quality.
class StbBlockCompressor final : public platform::TextureCompressor {
public:
    // Returns empty blocks when a side is zero or the pixel count does not match the size.
    engine::TextureBlocks Blocks(const engine::Texture& texture) const override;
};

// The same with no engine running: for the backends' own threads, programs and tools.
const PngJpegCodec& Codec();
std::optional<platform::ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// The default limit is evaluated at each call that omits maxSide, not once at start.
std::shared_ptr<engine::Texture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                             int maxSide = platform::DecodedSideLimit());
std::vector<std::uint8_t> EncodePng(const engine::Texture& texture, int compressionLevel = platform::kDefaultPngLevel);
std::vector<std::uint8_t> EncodeJpeg(const engine::Texture& texture, int quality = platform::kDefaultJpegQuality);
bool SaveImageFile(const std::filesystem::path& path, const engine::Texture& texture, std::string* error = nullptr);
std::shared_ptr<engine::Texture> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
const StbBlockCompressor& Compressor();
engine::TextureBlocks CompressedBlocks(const engine::Texture& texture);
void Compress(engine::Texture& texture);

}  // namespace kestro::backends::graphics
