/*
 * Plays the pictures of a folder as a camera feed. The opening function lists the folder once,
 * keeps the regular files with a picture extension, sorts them and hands the list to the source,
 * which then reads and decodes one file per Next call. Files added to the folder later are
 * therefore not played.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/tracking/frame_sources.h"

namespace kestro::backends::tracking {
namespace {

bool IsPictureName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in a non-ASCII name.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

class ImageSequenceFrames : public platform::FrameSource {
public:
    explicit ImageSequenceFrames(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}

    Status Next(std::shared_ptr<engine::Texture>* frame, std::string* error) override {
        if (next_ >= files_.size()) return Status::Ended;
        // The position moves on before the file is read, so a call after a failed frame goes to
        // the following file instead of retrying the same one.
        const std::filesystem::path& file = files_[next_++];
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string reason;
        auto picture = in ? backends::graphics::DecodeImage(bytes, &reason) : nullptr;
        if (!picture) {
            if (error)
                *error = "frame " + file.filename().string() + " cannot be read" +
                         (reason.empty() ? "" : ": " + reason);
            return Status::Failed;
        }
        *frame = std::move(picture);
        return Status::Frame;
    }

private:
    std::vector<std::filesystem::path> files_;
    std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<platform::FrameSource> OpenImageSequenceFrames(const std::string& folder, std::string* error) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A listing step that fails leaves ec set, which ends the loop and makes the check below
    // refuse the folder rather than play part of it.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsPictureName(it->path())) files.push_back(it->path());
    if (ec) {
        if (error) *error = "cannot list " + folder + ": " + ec.message();
        return nullptr;
    }
    if (files.empty()) {
        if (error) *error = folder + " holds no PNG or JPEG frames";
        return nullptr;
    }
    // Directory order is unspecified. Paths compare as text, so frame10.png comes before
    // frame2.png unless the numbers are padded with zeros.
    std::sort(files.begin(), files.end());
    return std::make_unique<ImageSequenceFrames>(std::move(files));
}

}  // namespace kestro::backends::tracking
