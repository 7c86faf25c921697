/*
 * Maps each image address to one file under the root and ties the stored images to a single
 * checksum. ImagePath turns the address into a path and FileOf settles its suffix; lookups, loads
 * and deletions go through FileOf, so they agree on the file. A download is stored in two steps:
 * FileBytes chooses or encodes the bytes, then Write puts them in place. The object holds nothing
 * but the root path, so the state lives on disk and separately built stores with the same root see
 * the same images.
 */
#include "kestro/images/image_store.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/graphics/image_codec.h"
#include "kestro/platform/storage/files.h"

namespace kestro {

namespace {

constexpr const char* kCrcFile = "crc";
constexpr const char* kImagesDirectory = "headshots";
constexpr const char* kPopashotDirectory = "popashot";
constexpr const char* kPngSuffix = ".png";
constexpr const char* kJpegSuffix = ".jpg";

// The format the address's extension names, if any the store writes.
platform::ImageFormat NamedFormat(std::string_view address) {
    const std::string extension = ImageExtension(address);
    if (extension == ".png") return platform::ImageFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg") return platform::ImageFormat::Jpeg;
    return platform::ImageFormat::Unknown;
}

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

// Keeps different segments different. A literal '%' becomes "%25", so a lone "%" can stand only
// for an empty segment, and "%2E" only for "."; a segment that already reads "%2E" becomes
// "%252E". A zero byte is encoded because it would end the file name early in a system call.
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

bool ImageStore::ApplyCacheCheck(bool useCache, std::string_view crc, bool removesPopashot) const {
    // True when nothing of the old images is left (or there were none).
    const auto removeImages = [&] {
        bool emptied = true;
        for (const char* directory : {kPopashotDirectory, kImagesDirectory}) {
            // Compares pointers, not text, which works because the loop's list holds this same
            // constant.
            if (directory == kPopashotDirectory && !removesPopashot) continue;
            const auto path = root_ / directory;
            // An absent directory counts as emptied. A failed deletion does not end the loop, so
            // the other directory is still tried.
            if (platform::DirectoryExists(path) && !platform::DeleteDirectory(path)) emptied = false;
        }
        if (!emptied) {
            engine::LogError("The image store in " + (root_ / kImagesDirectory).string() +
                             " could not be emptied; its images are not used in this launch");
        }
        return emptied;
    };
    if (!useCache) return removeImages();
    // A launch killed while storing an image leaves its temporary file; it is never read as an
    // image, but it should not pile up.
    platform::RemoveLeftoverTemporaries(root_ / kImagesDirectory);
    const auto crcPath = root_ / kCrcFile;
    std::string error;
    if (!platform::FileExists(crcPath)) {
        if (!platform::WriteTextFileAtomic(crcPath, crc, &error)) engine::LogError(error);
        engine::Log("Creating CRC for cache");
        return true;
    }
    // A checksum file that cannot be read yields no value, which equals no string, so it is
    // handled like a changed checksum and the images go.
    if (platform::ReadTextFile(crcPath) == std::string(crc)) return true;
    // Images go before the new checksum is written: a crash in between must not leave old
    // images filed under the new checksum, and neither may a store that would not empty.
    engine::Log("Update Cache");
    if (!removeImages()) return false;
    // If this write fails, the store is empty and still usable. The next check with the same crc
    // finds a mismatch again and empties it once more.
    if (!platform::WriteTextFileAtomic(crcPath, crc, &error)) engine::LogError(error);
    return true;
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

std::optional<std::string> ImageStore::Checksum() const { return platform::ReadTextFile(root_ / kCrcFile); }

std::vector<std::filesystem::path> ImageStore::StoredFiles() const {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    // The error-code overloads keep this from throwing on file system errors. A missing directory
    // gives an empty list, and an error midway ends the walk with the files found so far.
    for (auto it = fs::recursive_directory_iterator(root_ / kImagesDirectory, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Files being written are hidden until they are renamed into place.
        if (it->is_regular_file(ec) && !it->path().filename().string().starts_with(".")) files.push_back(it->path());
    }
    return files;
}

bool ImageStore::HoldsAny() const {
    std::error_code ec;
    // A missing directory gives the end iterator, hence false. Sub-directories and temporary files
    // count as entries too, so true does not promise a readable image.
    return std::filesystem::directory_iterator(root_ / kImagesDirectory, ec) != std::filesystem::directory_iterator();
}

bool ImageStore::Has(std::string_view address) const { return platform::FileExists(FileOf(address)); }

std::shared_ptr<engine::Texture> ImageStore::Load(std::string_view address, std::string* error) const {
    const auto path = FileOf(address);
    auto texture = platform::LoadImageFile(path, error);
    if (!texture) platform::DeleteFile(path);
    return texture;
}

// The suffix is added to the whole name and replaces nothing: "pic.webp" is looked for as
// "pic.webp.jpg", then falls back to "pic.webp.png", whether or not that exists. The query stays
// in the file name, so "pic.png?v=1" and "pic.png?v=2" are separate files.
std::filesystem::path ImageStore::FileOf(std::string_view address) const {
    std::filesystem::path path = ImagePath(address);
    if (NamedFormat(address) != platform::ImageFormat::Unknown) return path;
    const std::filesystem::path jpeg = path.string() + kJpegSuffix;
    return platform::FileExists(jpeg) ? jpeg : std::filesystem::path(path.string() + kPngSuffix);
}

std::optional<std::vector<std::uint8_t>> ImageStore::FileBytes(std::string_view address,
                                                               std::span<const std::uint8_t> received,
                                                               const engine::Texture& texture,
                                                               std::string* error) const {
    const platform::ImageFormat named = NamedFormat(address);
    const platform::ImageFormat format = platform::DetectImageFormat(received);
    // Bytes already in the named format (or, naming none, in one the store writes) are kept
    // as they came: no second encoding, no loss.
    if (format != platform::ImageFormat::Unknown && (named == format || named == platform::ImageFormat::Unknown))
        return std::vector<std::uint8_t>(received.begin(), received.end());
    // Reached when the received bytes cannot be kept: PNG bytes for a ".jpg" address are encoded
    // as JPEG, while a ".png" address or one naming no format gets PNG.
    std::vector<std::uint8_t> encoded = named == platform::ImageFormat::Jpeg ? platform::EncodeJpeg(texture)
                                                                             : platform::EncodePng(texture);
    if (encoded.empty()) {
        if (error) *error = "cannot save " + ImagePath(address).string() + ": the texture could not be encoded";
        return std::nullopt;
    }
    return encoded;
}

bool ImageStore::Write(std::string_view address, std::span<const std::uint8_t> bytes, std::string* error) const {
    // The old file goes first because its suffix may differ from the new one. With "pic.jpg" left
    // beside a new "pic.png", FileOf would go on choosing the JPEG. A crash after this step leaves
    // no file, which reads as not stored.
    platform::DeleteFile(FileOf(address));
    std::filesystem::path path = ImagePath(address);
    if (NamedFormat(address) == platform::ImageFormat::Unknown)
        path += platform::DetectImageFormat(bytes) == platform::ImageFormat::Jpeg ? kJpegSuffix : kPngSuffix;
    // The write is tried only once the directories exist, so *error comes from the step that
    // failed.
    return platform::CreateDirectories(path.parent_path(), error) && platform::WriteFileAtomic(path, bytes, error);
}

void ImageStore::Delete(std::string_view address) const { platform::DeleteFile(FileOf(address)); }

std::string ImageExtension(std::string_view address) {
    // The query and the fragment are not part of the path.
    address = address.substr(0, std::min(address.find('?'), address.find('#')));
    const auto slash = address.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(last.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace kestro
