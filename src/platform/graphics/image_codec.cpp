/*
 * Recognises picture formats by their first bytes and loads, saves, encodes and decodes textures
 * through a picture codec, either the engine's shared one or one the caller passes. The overloads
 * without a codec fetch the shared one and hand over to the same work. Reading, decoding and
 * saving report failure through the optional error string; the encoders return an empty vector,
 * which saving then treats as failure.
 */
#include "kestro/platform/graphics/image_codec.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/storage/files.h"

namespace kestro::platform {

using engine::Texture;

namespace {

constexpr std::uint64_t kDefaultMaxSide = 4096;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr const char* kNoCodec = "the platform has no picture codec";

// Callers that do not want the reason pass null.
void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

std::string LowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes. "photo.JPG" gives ".jpg", and a name without an
    // extension gives an empty string.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension;
}

// On null the error is already set, so callers only have to return their own empty result.
const PictureCodec* SharedCodec(std::string* error) {
    const PictureCodec* codec = engine::Engine::SharedPictureCodec();
    if (!codec) SetError(error, kNoCodec);
    return codec;
}

// Encoding reports by log line, as the codec's own encoders do.
const PictureCodec* SharedEncoder(const Texture& texture) {
    const PictureCodec* codec = engine::Engine::SharedPictureCodec();
    if (!codec) engine::LogError("cannot encode texture \"" + texture.name + "\": " + kNoCodec);
    return codec;
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes) {
    // The length is tested first because std::equal reads as many bytes as the signature has;
    // shorter or empty input falls through without being read past its end.
    if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        return ImageFormat::Png;
    }
    // Only the start is looked at, so a recognised format does not promise that the rest decodes.
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

int DecodedSideLimit() {
    // The settings are asked on each call and nothing is kept here.
    return static_cast<int>(
        engine::Settings::Current().GetWholeNumber(engine::setting::kImageMaxSide, kDefaultMaxSide, 65535));
}

bool WithinSideLimit(ImageSize size, int maxSide) {
    // A limit of zero or less counts as 1, so only a picture of at most 1 x 1 passes then. The
    // limit itself is allowed: with 4096, 4096 x 4096 passes and 4097 x 10 does not.
    const int limit = std::max(maxSide, 1);
    return size.width <= limit && size.height <= limit;
}

std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes, std::string* error) {
    const PictureCodec* codec = SharedCodec(error);
    return codec ? codec->ReadSize(bytes, error) : std::nullopt;
}

// The side limit is handed to the codec as given; it is not checked or clamped here.
std::shared_ptr<Texture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error, int maxSide) {
    const PictureCodec* codec = SharedCodec(error);
    return codec ? codec->Decode(bytes, error, maxSide) : nullptr;
}

std::vector<std::uint8_t> EncodePng(const Texture& texture, int compressionLevel) {
    const PictureCodec* codec = SharedEncoder(texture);
    return codec ? codec->EncodePng(texture, compressionLevel) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality) {
    const PictureCodec* codec = SharedEncoder(texture);
    return codec ? codec->EncodeJpeg(texture, quality) : std::vector<std::uint8_t>{};
}

bool SaveImageFile(const std::filesystem::path& path, const Texture& texture, std::string* error) {
    const PictureCodec* codec = SharedCodec(error);
    return codec && SaveImageFile(*codec, path, texture, error);
}

bool SaveImageFile(const PictureCodec& codec, const std::filesystem::path& path, const Texture& texture,
                   std::string* error) {
    // The extension alone picks the format, in any letter case. An unsupported one is refused
    // before anything is encoded.
    const std::string extension = LowerExtension(path);
    std::vector<std::uint8_t> encoded;
    if (extension == ".png") {
        encoded = codec.EncodePng(texture, kDefaultPngLevel);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        encoded = codec.EncodeJpeg(texture, kDefaultJpegQuality);
    } else {
        SetError(error, "cannot save " + path.string() + ": only .png, .jpg and .jpeg are supported");
        return false;
    }
    // Encoding comes before any change on disk, so a texture that cannot be encoded leaves no new
    // directory and does not touch an existing file.
    if (encoded.empty()) {
        SetError(error, "cannot save " + path.string() + ": the texture could not be encoded");
        return false;
    }
    // A bare name such as "a.png" has no parent path, so there is no directory to create.
    if (path.has_parent_path() && !CreateDirectories(path.parent_path(), error)) return false;
    return WriteFileAtomic(path, encoded, error);
}

std::shared_ptr<Texture> LoadImageFile(const std::filesystem::path& path, std::string* error) {
    const PictureCodec* codec = SharedCodec(error);
    return codec ? LoadImageFile(*codec, path, error) : nullptr;
}

std::shared_ptr<Texture> LoadImageFile(const PictureCodec& codec, const std::filesystem::path& path,
                                       std::string* error) {
    const auto bytes = ReadFileBytes(path, error);
    // The read has been given the caller's error string itself, so no message is added here.
    if (!bytes) return nullptr;
    // The codec's reason goes into a local string so that the message can name the file as well.
    std::string reason;
    auto texture = codec.Decode(*bytes, &reason, DecodedSideLimit());
    if (!texture) SetError(error, "cannot decode " + path.string() + ": " + reason);
    return texture;
}

}  // namespace kestro::platform
