/*
 * Declares a gallery and a share sheet that write to folders and keep a list of what was written.
 * Work started by a save or share completes only through Poll or Finish, so the lists and
 * callbacks change during those calls.
 */
#pragma once

#include "kestro/platform/device/gallery.h"

namespace kestro::backends::desktop {

class DirectoryGallery : public platform::Gallery {
public:
    explicit DirectoryGallery(std::filesystem::path root) : root_(std::move(root)) {}
    void SaveImageToGallery(std::shared_ptr<const engine::Texture> image, const std::string& album,
                            const std::string& fileName, platform::MediaDone done = {}) override;
    void Poll() override { jobs_.Poll(); }
    // Waits for every save in progress and runs its outcome.
    void Finish() { jobs_.Finish(); }
    // Grows by one entry for each successful save, in the order the outcomes run; failed saves
    // reach only their callback.
    std::vector<platform::SavedMedia> saved;

private:
    std::filesystem::path root_;
    // Declared last so that it is destroyed first, while the list its outcomes append to still
    // exists.
    engine::BackgroundJobs jobs_;
};

class DirectoryShareSheet : public platform::ShareSheet {
public:
    explicit DirectoryShareSheet(std::filesystem::path root) : root_(std::move(root)) {}
    void ShareImage(std::shared_ptr<const engine::Texture> image, const std::string& fileName,
                    const std::string& mimeType, const std::string& targetApp = "",
                    platform::MediaDone done = {}) override;
    void Poll() override { jobs_.Poll(); }
    // Waits for every share in progress and runs its outcome.
    void Finish() { jobs_.Finish(); }
    std::vector<platform::SharedItem> shared;

private:
    std::filesystem::path root_;
    // Kept after shared for the same reason as in the gallery: outcomes write to that list.
    engine::BackgroundJobs jobs_;
};

}  // namespace kestro::backends::desktop
