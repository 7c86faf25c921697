#pragma once

#include <map>
#include <string>

#include "kestro/images/image_cache_rules.h"
#include "kestro/images/image_downloader_base.h"
#include "kestro/images/texture_lookup.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/object.h"

namespace kestro::GamedayProgram {

// The hunt scene's texture cache. Its cache check runs before every other ConfigReady handler
// of the program configuration, so a changed checksum empties the store before anything in
// the same dispatch starts a download.
class ImageDownloader : public ImageDownloaderBase<ImageDownloader> {
public:
    int TotalImages = 0;
    int ImageDownloaded = 0;
    static inline engine::Ref<ImageDownloader> Instance;
    engine::Event<> AllImagesDownloaded;
    // The memory map; each downloader starts it afresh.
    static inline TextureLookup UltimateHeadshotLookup;
    // Model key to 3D model, for the whole process; nothing here adds to it.
    static inline std::map<std::string, engine::Ref<engine::GameObject>> ModelAssetLookup;

private:
    bool isDownloadImageTiggred = false;

public:
    engine::Event<const std::string&> ImageDownloadingDone;

    void Awake() override;
    void Start() override;

    static constexpr ImageCacheRules kRules = kHuntImageCacheRules;
    static TextureLookup& Lookup() { return UltimateHeadshotLookup; }

private:
    friend class ImageDownloaderBase<ImageDownloader>;
    void OnConfigReady();
};

}  // namespace kestro::GamedayProgram
