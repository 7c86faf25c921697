#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro::platform {

enum class ImageFormat { Unknown, Png, Jpeg };

// Sniffs the format from the leading bytes (never from a name).
ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

// The largest width and height a decoded picture may have: the setting image_max_side, by
// default 4096 (what a phone's texture holds). Reads the settings: call it on the main thread
// and hand the value to work done elsewhere.
int DecodedSideLimit();

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The size a PNG or JPEG header declares, read without decoding a pixel; nullopt with *error
// set when the bytes do not begin a picture of a supported format. Safe on any thread.
std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Whether a picture of that size is decoded under `maxSide`: neither side above it.
bool WithinSideLimit(ImageSize size, int maxSide);

inline constexpr int kDefaultPngLevel = 6;
inline constexpr int kDefaultJpegQuality = 90;

// The PNG and JPEG codec a platform provides (Services::pictures). Holds no state that a
// call changes: safe on any thread.
class PictureCodec {
public:
    virtual ~PictureCodec() = default;
    virtual std::optional<ImageSize> ReadSize(std::span<const std::uint8_t> bytes, std::string* error) const = 0;
    // PNG (every bit depth, colour type and interlacing) or JPEG into an RGBA32 texture; null
    // with *error set when the bytes are not a complete picture of a supported format, or when
    // the header declares a side over `maxSide` (refused before any pixel is allocated).
    virtual std::shared_ptr<engine::Texture> Decode(std::span<const std::uint8_t> bytes, std::string* error,
                                                    int maxSide) const = 0;
    // Empty, with the reason logged, when the texture cannot be encoded.
    virtual std::vector<std::uint8_t> EncodePng(const engine::Texture& texture, int compressionLevel) const = 0;
    virtual std::vector<std::uint8_t> EncodeJpeg(const engine::Texture& texture, int quality) const = 0;
};

// The functions below use the codec of Engine::SharedPictureCodec; with none they fail, saying so.
std::shared_ptr<engine::Texture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                             int maxSide = DecodedSideLimit());

std::vector<std::uint8_t> EncodePng(const engine::Texture& texture, int compressionLevel = kDefaultPngLevel);
std::vector<std::uint8_t> EncodeJpeg(const engine::Texture& texture, int quality = kDefaultJpegQuality);

// Encodes by the extension of the path (".png", ".jpg"/".jpeg", any letter case), creates
// missing parent directories and writes the file atomically; false with *error set otherwise.
bool SaveImageFile(const std::filesystem::path& path, const engine::Texture& texture, std::string* error = nullptr);
bool SaveImageFile(const PictureCodec& codec, const std::filesystem::path& path, const engine::Texture& texture,
                   std::string* error = nullptr);
// Reads and decodes a file; null when it is missing or does not decode.
std::shared_ptr<engine::Texture> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
std::shared_ptr<engine::Texture> LoadImageFile(const PictureCodec& codec, const std::filesystem::path& path,
                                               std::string* error = nullptr);

}  // namespace kestro::platform
