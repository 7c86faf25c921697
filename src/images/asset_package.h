#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro {

// The most an asset package may hold once inflated: settings package_max_bytes and
// package_max_entries.
struct PackageLimits {
    std::uint64_t bytes;
    std::uint64_t entries;
    // Reads the settings: call it on the main thread.
    static PackageLimits FromSettings();
};

// An asset package: a ZIP archive whose entries are named assets. PNG and JPEG entries load
// as textures by their entry name ("ui/splash_ipad.png"). Loaded packages are registered for
// the whole process, like the engine's own loaded assets.
class AssetPackage {
public:
    struct LoadResult {
        // The package; on "already loaded", the one loaded earlier with the same content.
        std::shared_ptr<AssetPackage> bundle;
        std::string error;  // empty on success
    };

    // A package's entries inflated, or why they cannot be.
    struct Inflated {
        std::string digest;
        std::map<std::string, std::vector<std::uint8_t>> entries;
        std::string error;  // empty when every entry inflated within the limits
    };

    // Loading a package whose content is already loaded fails with an error text containing
    // "already loaded" and hands back that package. Open is Inflate then Register.
    static LoadResult Open(std::span<const std::uint8_t> bytes);
    // The heavy half, safe on a worker thread: reads and inflates every entry within `limits`.
    static Inflated Inflate(std::span<const std::uint8_t> bytes, const PackageLimits& limits);
    // The main thread's half: registers the inflated package among the loaded ones.
    static LoadResult Register(Inflated inflated);
    // Unloads every loaded package; with unloadAllObjects, textures taken from them are emptied.
    static void UnloadAll(bool unloadAllObjects);
    static std::vector<std::shared_ptr<AssetPackage>> LoadedPackages();

    void Unload(bool unloadAllLoadedObjects);
    bool isLoaded() const { return loaded_; }
    std::vector<std::string> AssetNames() const;
    // Null when the package is unloaded, has no such entry, or the entry is not a picture.
    std::shared_ptr<engine::Texture> LoadTexture(const std::string& name);

private:
    AssetPackage() = default;

    static std::vector<std::shared_ptr<AssetPackage>>& Registry();

    std::string digest_;
    std::map<std::string, std::vector<std::uint8_t>> entries_;
    std::map<std::string, std::shared_ptr<engine::Texture>> textures_;
    bool loaded_ = false;
};

}  // namespace kestro
