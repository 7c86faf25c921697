/*
 * Saves pictures as PNG files under a root directory, for the gallery and the share sheet alike.
 * Both resolve the requested name to a path inside the root, encode and write before returning,
 * and record the item only once the write has succeeded. On failure they return false and, if the
 * caller passed an error pointer, leave the reason there.
 */
#include "platform/device/gallery.h"

#include <optional>

#include "platform/graphics/image_codec.h"
#include "platform/storage/files.h"

namespace engine {
namespace {

// Snapshots are screen-sized; the fast level keeps a save from stalling the frame loop for long.
constexpr int kPngLevel = 1;

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

bool WritePng(const std::filesystem::path& file, const Texture& image, std::string* error) {
    const auto encoded = EncodePng(image, kPngLevel);
    // An empty result is how a failed encode shows itself; no file has been touched yet.
    if (encoded.empty()) {
        SetError(error, "cannot encode the picture for " + file.string());
        return false;
    }
    return CreateDirectories(file.parent_path(), error) && WriteFileAtomic(file, encoded, error);
}

}  // namespace

bool DirectoryGallery::SaveImageToGallery(const Texture& image, const std::string& album, const std::string& fileName,
                                          std::string* error) {
    // An empty album means the root itself. The file name is then resolved against the album, not
    // the root, so it has to stay inside that album.
    const std::optional<std::filesystem::path> albumDir = album.empty() ? root_ : ResolveInside(root_, album);
    const auto file = albumDir ? ResolveInside(*albumDir, fileName) : std::nullopt;
    if (!file) {
        SetError(error, "refused gallery name \"" + album + "\" / \"" + fileName + "\": it must stay inside the gallery");
        return false;
    }
    if (!WritePng(*file, image, error)) return false;
    saved.push_back({*file, album});
    return true;
}

bool DirectoryShareSheet::ShareImage(const Texture& image, const std::string& fileName, const std::string& mimeType,
                                     const std::string& targetApp, std::string* error) {
    const auto file = ResolveInside(root_, fileName);
    if (!file) {
        SetError(error, "refused share file name \"" + fileName + "\": it must stay inside the share folder");
        return false;
    }
    if (!WritePng(*file, image, error)) return false;
    shared.push_back({*file, fileName, mimeType, "", "", targetApp});
    return true;
}

}  // namespace engine
