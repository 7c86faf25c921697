#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/texture.h"

// An asset package: a ZIP archive whose entries are named assets. PNG and JPEG entries load
// as textures by their entry name ("ui/splash_ipad.png"). Loaded packages are registered for
// the whole process, like the engine's own loaded assets.
class AssetBundle {
public:
    struct LoadResult {
        // The package; on "already loaded", the one loaded earlier with the same content.
        std::shared_ptr<AssetBundle> bundle;
        std::string error;  // empty on success
    };

    // Loading a package whose content is already loaded fails with an error text containing
    // "already loaded" and hands back that package.
    static LoadResult LoadFromMemory(std::span<const std::uint8_t> bytes);
    // Unloads every loaded package; with unloadAllObjects, textures taken from them are emptied.
    static void UnloadAllAssetBundles(bool unloadAllObjects);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    void Unload(bool unloadAllLoadedObjects);
    bool isLoaded() const { return loaded_; }
    std::vector<std::string> GetAllAssetNames() const;
    // Null when the package is unloaded, has no such entry, or the entry is not a picture.
    std::shared_ptr<engine::Texture> LoadTexture(const std::string& name);

private:
    AssetBundle() = default;

    static std::vector<std::shared_ptr<AssetBundle>>& Loaded();

    std::string digest_;
    std::map<std::string, std::vector<std::uint8_t>> entries_;
    std::map<std::string, std::shared_ptr<engine::Texture>> textures_;
    bool loaded_ = false;
};
