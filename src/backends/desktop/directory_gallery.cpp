/*
 * Saves pictures as PNG files under a root folder, for the gallery and the share sheet alike. Both
 * resolve the target path on the calling thread and pass it to PostWrite, which encodes and writes
 * on a worker. The outcome then runs from the owner's Poll or Finish, which records a success and
 * calls the caller's callback. Errors travel as text, with an empty string meaning success.
 */
#include "kestro/backends/desktop/directory_gallery.h"

#include <optional>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/storage/files.h"

namespace kestro::backends::desktop {

using engine::Texture;
using platform::MediaDone;
using platform::ResolveInside;

namespace {

// Snapshots are screen-sized; the fast level keeps a save short.
constexpr int kPngLevel = 1;

// Runs on the worker: touches nothing but its arguments.
std::string WritePng(const std::filesystem::path& file, const Texture& image) {
    const auto encoded = backends::graphics::EncodePng(image, kPngLevel);
    if (encoded.empty()) return "cannot encode the picture for " + file.string();
    std::string error;
    // The folder is made first, so an album's first picture needs no preparation; the write is
    // skipped if that fails.
    if (!platform::CreateDirectories(file.parent_path(), &error) || !platform::WriteFileAtomic(file, encoded, &error))
        return error;
    return {};
}

// Encodes and writes on the worker; a refused name or a missing picture fails there too, so
// the outcome always comes in a later frame.
template <class Record>
void PostWrite(engine::BackgroundJobs& jobs, std::optional<std::filesystem::path> file, std::string refusal,
               std::shared_ptr<const Texture> image, MediaDone done, Record record) {
    // The first function runs on the worker and its returned text becomes the argument of the
    // second. The worker captures by value and never sees the gallery or share sheet.
    jobs.Post(
        [file, refusal = std::move(refusal), image = std::move(image)]() -> std::string {
            if (!file) return refusal;
            if (!image) return "no picture for " + file->string();
            return WritePng(*file, *image);
        },
        [file, done = std::move(done), record = std::move(record)](const std::string& error) {
            // An empty error implies that file was set, since a refused name returns its refusal,
            // so the dereference holds. Recording comes before done so that the callback already
            // finds its entry in the list.
            if (error.empty()) record(*file);
            if (done) done(error);
        });
}

}  // namespace

void DirectoryGallery::SaveImageToGallery(std::shared_ptr<const Texture> image, const std::string& album,
                                          const std::string& fileName, MediaDone done) {
    // Resolved in two steps, so the file name is held inside the album and not just inside the
    // root. An empty album name means the root itself.
    const std::optional<std::filesystem::path> albumDir = album.empty() ? root_ : ResolveInside(root_, album);
    const auto file = albumDir ? ResolveInside(*albumDir, fileName) : std::nullopt;
    PostWrite(jobs_, file,
              "refused gallery name \"" + album + "\" / \"" + fileName + "\": it must stay inside the gallery",
              std::move(image), std::move(done), [this, album](const std::filesystem::path& written) {
                  saved.push_back({written, album});
              });
}

void DirectoryShareSheet::ShareImage(std::shared_ptr<const Texture> image, const std::string& fileName,
                                     const std::string& mimeType, const std::string& targetApp, MediaDone done) {
    // The entry added on success keeps the requested name, type and target app beside the path
    // written.
    PostWrite(jobs_, ResolveInside(root_, fileName),
              "refused share file name \"" + fileName + "\": it must stay inside the share folder", std::move(image),
              std::move(done), [this, fileName, mimeType, targetApp](const std::filesystem::path& written) {
                  shared.push_back({written, fileName, mimeType, "", "", targetApp});
              });
}

}  // namespace kestro::backends::desktop
