#include "images/image_store.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/graphics/image_codec.h"
#include "platform/storage/files.h"

namespace {

constexpr const char* kCrcFile = "crc";
constexpr const char* kImagesDirectory = "headshots";
constexpr const char* kPopashotDirectory = "popashot";

std::vector<std::string_view> SplitSegments(std::string_view address) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (;;) {
        const auto slash = address.find('/', start);
        if (slash == std::string_view::npos) {
            segments.push_back(address.substr(start));
            return segments;
        }
        segments.push_back(address.substr(start, slash - start));
        start = slash + 1;
    }
}

std::string EncodeSegment(std::string_view segment) {
    if (segment.empty()) return "%";
    if (segment == ".") return "%2E";
    if (segment == "..") return "%2E%2E";
    std::string out;
    out.reserve(segment.size());
    for (char c : segment) {
        if (c == '%') {
            out += "%25";
        } else if (c == '\0') {
            out += "%00";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

ImageStore::ImageStore(std::filesystem::path root) : root_(std::move(root)) {}

void ImageStore::ApplyCacheCheck(bool useCache, std::string_view crc, bool removesPopashot) const {
    const auto removeImages = [&] {
        if (removesPopashot) engine::DeleteDirectory(root_ / kPopashotDirectory);
        engine::DeleteDirectory(root_ / kImagesDirectory);
    };
    if (!useCache) {
        removeImages();
        return;
    }
    // A launch killed while storing an image leaves its temporary file; it is never read as an
    // image, but it should not pile up.
    engine::RemoveLeftoverTemporaries(root_ / kImagesDirectory);
    const auto crcPath = root_ / kCrcFile;
    std::string error;
    if (!engine::FileExists(crcPath)) {
        if (!engine::WriteTextFileAtomic(crcPath, crc, &error)) engine::LogError(error);
        engine::Log("Creating CRC for cache");
        return;
    }
    if (engine::ReadTextFile(crcPath) == std::string(crc)) return;
    // Images go before the new checksum is written: a crash in between must not leave old
    // images filed under the new checksum.
    removeImages();
    if (!engine::WriteTextFileAtomic(crcPath, crc, &error)) engine::LogError(error);
    engine::Log("Update Cache");
}

std::filesystem::path ImageStore::ImagePath(std::string_view address) const {
    const auto segments = SplitSegments(address);
    std::filesystem::path path = root_ / kImagesDirectory;
    std::size_t i = 0;
    const std::string_view first = segments.front();
    const bool endsInColon = first.size() > 1 && first.back() == ':';
    if (endsInColon && segments.size() > 1 && segments[1].empty()) {
        path /= EncodeSegment(first);
        i = 2;
    } else if (endsInColon) {
        path /= EncodeSegment(first.substr(0, first.size() - 1)) + "%3A";
        i = 1;
    }
    for (; i < segments.size(); ++i) path /= EncodeSegment(segments[i]);
    return path;
}

bool ImageStore::Has(std::string_view address) const { return engine::FileExists(ImagePath(address)); }

std::shared_ptr<engine::Texture> ImageStore::Load(std::string_view address, std::string* error) const {
    const auto path = ImagePath(address);
    auto texture = engine::LoadImageFile(path, error);
    if (!texture) engine::DeleteFile(path);
    return texture;
}

bool ImageStore::Save(std::string_view address, const engine::Texture& texture, std::string* error) const {
    const auto path = ImagePath(address);
    const std::string extension = ImageExtension(address);
    std::vector<std::uint8_t> encoded;
    if (extension == ".png") {
        encoded = engine::EncodePng(texture);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        encoded = engine::EncodeJpeg(texture);
    } else {
        if (error) *error = "cannot save " + path.string() + ": only .png, .jpg and .jpeg are supported";
        return false;
    }
    if (encoded.empty()) {
        if (error) *error = "cannot save " + path.string() + ": the texture could not be encoded";
        return false;
    }
    return engine::CreateDirectories(path.parent_path(), error) && engine::WriteFileAtomic(path, encoded, error);
}

void ImageStore::Delete(std::string_view address) const { engine::DeleteFile(ImagePath(address)); }

std::string ImageExtension(std::string_view address) {
    const auto slash = address.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(last.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}
