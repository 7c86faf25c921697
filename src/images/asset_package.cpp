/*
 * Opens ZIP archives held in memory, inflates their entries under size limits and keeps the
 * resulting packages in one process-wide registry. Inflate works only on its arguments and returns
 * a plain value, while Register, Unload and LoadTexture change shared or package state without a
 * lock. Register recognises a package by the digest Inflate took of the archive bytes. Textures
 * are decoded from the kept entry bytes on first request and shared from then on, until Unload
 * empties both maps and takes the package off the registry.
 */
#include "kestro/images/asset_package.h"

#include <zip.h>

#include <algorithm>

#include "kestro/platform/crypto/sha512.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/graphics/image_codec.h"

namespace kestro {

namespace {

// Discards the archive on every way out of Inflate. zip_discard also frees the source the archive
// took over on opening, so copying is deleted to make that happen once.
class ZipArchive {
public:
    explicit ZipArchive(zip_t* archive) : archive_(archive) {}
    ~ZipArchive() {
        if (archive_) zip_discard(archive_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    zip_t* get() const { return archive_; }

private:
    zip_t* archive_;
};

// Finishes the error as well as reading it, so it is called once per error. The text is copied
// first because it may belong to the error.
std::string ZipErrorText(zip_error_t* error) {
    const std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// 64 MiB, or 67108864 bytes, for all entries of a package together rather than for each one.
constexpr std::uint64_t kDefaultMaxBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kDefaultMaxEntries = 4096;

}  // namespace

PackageLimits PackageLimits::FromSettings() {
    const auto& settings = engine::Settings::Current();
    return {settings.GetWholeNumber(engine::setting::kPackageMaxBytes, kDefaultMaxBytes, 1ull << 40),
            settings.GetWholeNumber(engine::setting::kPackageMaxEntries, kDefaultMaxEntries, 1ull << 30)};
}

namespace {

std::string OverBytes(const PackageLimits& limits) {
    return "it inflates to more than the " + std::to_string(limits.bytes) + " bytes that the setting " +
           engine::setting::kPackageMaxBytes + " allows";
}

// The declared sizes are checked before anything is inflated, and the bytes actually inflated
// as they come, since a forged directory can understate them.
bool ReadEntries(zip_t* archive, const PackageLimits& limits, std::map<std::string, std::vector<std::uint8_t>>& entries,
                 std::string* error) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Folder entries count here too, although they are skipped below. A package with exactly
    // limits.entries entries passes.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.entries) {
        *error = "it has " + std::to_string(count) + " entries, more than the " + std::to_string(limits.entries) +
                 " that the setting " + engine::setting::kPackageMaxEntries + " allows";
        return false;
    }
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry whose size cannot be read adds nothing to this sum; the count of inflated bytes
        // below still covers it.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            declared += stat.size;
        if (declared > limits.bytes) {
            *error = OverBytes(limits);
            return false;
        }
    }
    std::uint64_t inflated = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            *error = zip_strerror(archive);
            return false;
        }
        const std::string name = stat.name;
        // A name ending in a slash marks a folder, which has no content to keep.
        if (name.empty() || name.back() == '/') continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            *error = "entry " + name + ": " + zip_strerror(archive);
            return false;
        }
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[64 * 1024];
        zip_int64_t n = 0;
        bool overLimit = false;
        while (!overLimit && (n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // The total runs on across entries, and the block that crosses the limit is not
            // stored. With a limit of 100000 bytes, a first block of 65536 is kept; a second full
            // block makes 131072 and ends the read.
            inflated += static_cast<std::uint64_t>(n);
            overLimit = inflated > limits.bytes;
            if (!overLimit) bytes.insert(bytes.end(), buffer, buffer + n);
        }
        // The error text belongs to the open file, so it is read before zip_fclose, and the file
        // is closed on failure as well.
        const bool failed = overLimit || n < 0;
        if (overLimit) *error = OverBytes(limits);
        else if (failed) *error = "entry " + name + ": " + zip_file_strerror(file);
        zip_fclose(file);
        if (failed) return false;
        entries[name] = std::move(bytes);
    }
    return true;
}

}  // namespace

std::vector<std::shared_ptr<AssetPackage>>& AssetPackage::Registry() {
    static std::vector<std::shared_ptr<AssetPackage>> loaded;
    return loaded;
}

AssetPackage::LoadResult AssetPackage::Open(std::span<const std::uint8_t> bytes) {
    return Register(Inflate(bytes, PackageLimits::FromSettings()));
}

AssetPackage::Inflated AssetPackage::Inflate(std::span<const std::uint8_t> bytes, const PackageLimits& limits) {
    Inflated inflated;
    inflated.digest = platform::Sha512Hex(bytes);
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 leaves ownership of the memory with the caller. libzip reads the bytes in place, so
    // they must stay alive until the archive is discarded on return.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    if (!source) {
        inflated.error = ZipErrorText(&zipError);
        return inflated;
    }
    ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError));
    if (!archive.get()) {
        // A failed open leaves the source to the caller, while a successful one hands it to the
        // archive.
        zip_source_free(source);
        inflated.error = ZipErrorText(&zipError);
        return inflated;
    }
    zip_error_fini(&zipError);
    // Entries read before a failure are dropped, so a result with an error holds no partial
    // package.
    if (!ReadEntries(archive.get(), limits, inflated.entries, &inflated.error)) inflated.entries.clear();
    return inflated;
}

AssetPackage::LoadResult AssetPackage::Register(Inflated inflated) {
    // The digest is compared before the error is looked at, so content that is already loaded
    // yields its package even when this attempt to inflate it failed, for example under lower
    // limits.
    for (const auto& bundle : Registry()) {
        if (bundle->digest_ == inflated.digest) {
            return {bundle,
                    "The asset package cannot be loaded because another package with the same content is "
                    "already loaded"};
        }
    }
    if (!inflated.error.empty()) return {nullptr, "The asset package cannot be read: " + inflated.error};
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<AssetPackage> bundle(new AssetPackage());
    bundle->entries_ = std::move(inflated.entries);
    bundle->digest_ = std::move(inflated.digest);
    bundle->loaded_ = true;
    Registry().push_back(bundle);
    return {bundle, {}};
}

void AssetPackage::UnloadAll(bool unloadAllObjects) {
    // A copy, because Unload erases from the registry and would invalidate a loop running over it
    // directly.
    const auto loaded = Registry();
    for (const auto& bundle : loaded) bundle->Unload(unloadAllObjects);
}

std::vector<std::shared_ptr<AssetPackage>> AssetPackage::LoadedPackages() { return Registry(); }

void AssetPackage::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_) return;
    if (unloadAllLoadedObjects) {
        // Overwrites the shared object itself, so everyone still holding the texture sees it
        // emptied. Without the flag only this package's references go, and textures held elsewhere
        // keep their pixels.
        for (auto& [name, texture] : textures_) *texture = engine::Texture();
    }
    textures_.clear();
    entries_.clear();
    loaded_ = false;
    // Must stay last: the registry may hold the final reference, and erasing it then destroys this
    // object.
    auto& loaded = Registry();
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [this](const auto& b) { return b.get() == this; }),
                 loaded.end());
}

std::vector<std::string> AssetPackage::AssetNames() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries_) names.push_back(name);
    return names;
}

std::shared_ptr<engine::Texture> AssetPackage::LoadTexture(const std::string& name) {
    if (const auto cached = textures_.find(name); cached != textures_.end()) return cached->second;
    const auto entry = entries_.find(name);
    if (entry == entries_.end()) return nullptr;
    std::string error;
    auto texture = platform::DecodeImage(entry->second, &error);
    if (!texture) {
        // A failure is not remembered, so asking again decodes and warns again.
        engine::LogWarning("Asset " + name + " is not a picture: " + error);
        return nullptr;
    }
    texture->name = name;
    textures_[name] = texture;
    return texture;
}

}  // namespace kestro
