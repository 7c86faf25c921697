#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro/platform/engine/background_jobs.h"
#include "kestro/platform/engine/polled_service.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::platform {

// The outcome of a save or a share: an empty error on success. It runs on the main thread, in
// a later frame than the call.
using MediaDone = std::function<void(const std::string& error)>;

struct SavedMedia {
    std::filesystem::path file;
    std::string album;
};

// The device's photo gallery. A save is encoded and stored off the main thread; the engine
// polls for ended saves once per frame. The desktop gallery writes PNG files under
// <data>/gallery/<album>/ and records each save when it has ended.
class Gallery : public engine::PolledService {
public:
    virtual ~Gallery() = default;
    virtual void SaveImageToGallery(std::shared_ptr<const engine::Texture> image, const std::string& album,
                                    const std::string& fileName, MediaDone done = {}) = 0;
    // Poll runs the outcomes of the saves that have ended.
    void Poll() override {}
};

struct SharedItem {
    std::filesystem::path file;
    std::string fileName;
    std::string mimeType;
    std::string subject;
    std::string text;
    std::string targetApp;
};

// The system share sheet, opened off the main thread like a gallery save. The desktop sheet
// writes the shared file under <data>/share/ and records it when it has been written.
class ShareSheet : public engine::PolledService {
public:
    virtual ~ShareSheet() = default;
    virtual void ShareImage(std::shared_ptr<const engine::Texture> image, const std::string& fileName,
                            const std::string& mimeType, const std::string& targetApp = "", MediaDone done = {}) = 0;
    // Poll runs the outcomes of the shares that have ended.
    void Poll() override {}
};

}  // namespace kestro::platform
