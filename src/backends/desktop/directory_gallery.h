#pragma once

#include "kestro/platform/device/gallery.h"

namespace kestro::engine {

class DirectoryGallery : public Gallery {
public:
    explicit DirectoryGallery(std::filesystem::path root) : root_(std::move(root)) {}
    void SaveImageToGallery(std::shared_ptr<const Texture> image, const std::string& album, const std::string& fileName,
                            MediaDone done = {}) override;
    void Poll() override { jobs_.Poll(); }
    // Waits for every save in progress and runs its outcome.
    void Finish() { jobs_.Finish(); }
    std::vector<SavedMedia> saved;

private:
    std::filesystem::path root_;
    BackgroundJobs jobs_;
};

class DirectoryShareSheet : public ShareSheet {
public:
    explicit DirectoryShareSheet(std::filesystem::path root) : root_(std::move(root)) {}
    void ShareImage(std::shared_ptr<const Texture> image, const std::string& fileName, const std::string& mimeType,
                    const std::string& targetApp = "", MediaDone done = {}) override;
    void Poll() override { jobs_.Poll(); }
    // Waits for every share in progress and runs its outcome.
    void Finish() { jobs_.Finish(); }
    std::vector<SharedItem> shared;

private:
    std::filesystem::path root_;
    BackgroundJobs jobs_;
};

}  // namespace kestro::engine
