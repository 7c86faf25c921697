#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/texture.h"

namespace engine {

struct SavedMedia {
    std::filesystem::path file;
    std::string album;
};

// The device's photo gallery. The desktop gallery writes PNG files under
// <data>/gallery/<album>/ and records each save.
class Gallery {
public:
    virtual ~Gallery() = default;
    virtual bool SaveImageToGallery(const Texture& image, const std::string& album, const std::string& fileName,
                                    std::string* error = nullptr) = 0;
};

class DirectoryGallery : public Gallery {
public:
    explicit DirectoryGallery(std::filesystem::path root) : root_(std::move(root)) {}
    bool SaveImageToGallery(const Texture& image, const std::string& album, const std::string& fileName,
                            std::string* error = nullptr) override;
    std::vector<SavedMedia> saved;

private:
    std::filesystem::path root_;
};

struct SharedItem {
    std::filesystem::path file;
    std::string fileName;
    std::string mimeType;
    std::string subject;
    std::string text;
    std::string targetApp;
};

// The system share sheet. The desktop sheet writes the shared file under <data>/share/.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual bool ShareImage(const Texture& image, const std::string& fileName, const std::string& mimeType,
                            const std::string& targetApp = "", std::string* error = nullptr) = 0;
};

class DirectoryShareSheet : public ShareSheet {
public:
    explicit DirectoryShareSheet(std::filesystem::path root) : root_(std::move(root)) {}
    bool ShareImage(const Texture& image, const std::string& fileName, const std::string& mimeType,
                    const std::string& targetApp = "", std::string* error = nullptr) override;
    std::vector<SharedItem> shared;

private:
    std::filesystem::path root_;
};

}  // namespace engine
