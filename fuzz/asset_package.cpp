// An asset package as downloaded: any bytes, read as a ZIP archive of named assets.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "kestro/images/asset_package.h"
#include "kestro/platform/engine/log.h"
#include "texture_check.h"

// Opens the bytes as a package and follows one of two paths. A failure must carry a reason and
// leave nothing registered; a success must recognise the same bytes on a second open, decode or
// warn for each listed name, and empty itself on unload. The registry is reached through static
// calls and outlasts one input, so the closing unload lets the next input start clean.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    const std::span<const std::uint8_t> bytes(data, size);
    engine::LogCapture log;
    const auto loaded = AssetPackage::Open(bytes);
    if (!loaded.bundle) {
        fuzz::Require(loaded.error.starts_with("The asset package cannot be read: "), "an unexplained failure");
        fuzz::Require(AssetPackage::LoadedPackages().empty(), "a failed package stays registered");
        return 0;
    }
    fuzz::Require(loaded.error.empty() && loaded.bundle->isLoaded(), "a package without an error is not loaded");

    // A repeated open returns the bundle already held together with an error text, so a non-empty
    // error alone does not mean there is no bundle.
    const auto twice = AssetPackage::Open(bytes);
    fuzz::Require(twice.bundle == loaded.bundle && twice.error.find("already loaded") != std::string::npos,
                  "the same content loads twice");

    for (const auto& name : loaded.bundle->AssetNames()) {
        fuzz::Require(!name.empty() && !name.ends_with('/'), "a directory entry is listed as an asset: " + name);
        // Without this, a warning left by an earlier name could satisfy the check for this one.
        log.Clear();
        const auto texture = loaded.bundle->LoadTexture(name);
        fuzz::CheckDecoded(texture, texture ? std::string() : "see the warning");
        fuzz::Require(texture || log.ContainsPrefix("Asset " + name + " is not a picture: "), "no warning for " + name);
        if (texture) fuzz::Require(texture->name == name && loaded.bundle->LoadTexture(name) == texture, "not cached");
    }

    // The pointer in loaded still holds the bundle, so its state can be asked after the unload.
    AssetPackage::UnloadAll(true);
    fuzz::Require(AssetPackage::LoadedPackages().empty() && !loaded.bundle->isLoaded(), "still loaded");
    fuzz::Require(loaded.bundle->AssetNames().empty(), "an unloaded package still lists assets");
    return 0;
}
