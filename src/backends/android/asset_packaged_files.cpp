/*
 * Reads packaged files out of the app's assets. Both methods first resolve the name with
 * PackagedPathInside, then open the asset through a handle that closes it on every way out.
 */
#include "kestro/backends/android/asset_packaged_files.h"

#include <android/asset_manager.h>

#include <memory>

namespace kestro::backends::android {
namespace {

struct AssetCloser {
    void operator()(AAsset* asset) const { AAsset_close(asset); }
};
using AssetHandle = std::unique_ptr<AAsset, AssetCloser>;

AssetHandle Open(AAssetManager* assets, const std::filesystem::path& path) {
    // Asset names use forward slashes, hence generic_string. A failed open gives a null handle,
    // for which the closer is not run.
    return AssetHandle(AAssetManager_open(assets, path.generic_string().c_str(), AASSET_MODE_STREAMING));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetPackagedFiles::Read(std::string_view relative, std::string* error) const {
    const auto path = platform::PackagedPathInside(folder_, relative, error);
    if (!path) return std::nullopt;
    const AssetHandle asset = Open(assets_, *path);
    if (!asset) {
        if (error) *error = "no packaged asset " + path->generic_string();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(AAsset_getLength64(asset.get())));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // One read may return fewer bytes than asked: a 10-byte asset may arrive as 6 and then 4.
        // Zero before the buffer is full means the data ended early and counts as failure. An
        // empty asset skips the loop and yields an empty vector.
        const int n = AAsset_read(asset.get(), bytes.data() + filled, bytes.size() - filled);
        if (n <= 0) {
            if (error) *error = "cannot read packaged asset " + path->generic_string();
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(n);
    }
    return bytes;
}

bool AssetPackagedFiles::Exists(std::string_view relative) const {
    const auto path = platform::PackagedPathInside(folder_, relative, nullptr);
    return path && Open(assets_, *path) != nullptr;
}

}  // namespace kestro::backends::android
