#pragma once

#include <filesystem>

#include "kestro/platform/storage/packaged_files.h"

struct AAssetManager;

namespace kestro::backends::android {

// Packaged files from the app's assets, through the host's AssetManager (AAssetManager_fromJava
// gives it from the Java object; the app's own AssetManager lives as long as the app). `folder`
// is where the packaged clips lie inside the assets.
class AssetPackagedFiles : public platform::PackagedFiles {
public:
    AssetPackagedFiles(AAssetManager* assets, std::filesystem::path folder)
        : assets_(assets), folder_(std::move(folder)) {}

    std::optional<std::vector<std::uint8_t>> Read(std::string_view relative, std::string* error) const override;
    bool Exists(std::string_view relative) const override;

private:
    AAssetManager* assets_;
    std::filesystem::path folder_;
};

}  // namespace kestro::backends::android
