#pragma once

#include <string>

#include "kestro/images/image_cache_rules.h"
#include "kestro/images/image_downloader_base.h"
#include "kestro/images/texture_lookup.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/object.h"

namespace kestro::Portal {

// The portal scene's texture cache. It applies the cache check when Portal::Config announces
// a document; the scene start-up sets TotalImages from the document.
class ImageDownloader : public ImageDownloaderBase<ImageDownloader> {
public:
    bool CacheUpdated = false;
    int TotalImages = 0;
    int ImageDownloaded = 0;
    static inline engine::Ref<ImageDownloader> Instance;
    engine::Event<> AllImagesDownloaded;
    // The memory map; each downloader starts it afresh.
    static inline TextureLookup SeverAssets;

private:
    bool isDownloadImageTiggred = false;

public:
    engine::Event<const std::string&> ImageDownloadingDone;

    void Awake() override;
    void Start() override;

    static constexpr ImageCacheRules kRules = kPortalImageCacheRules;
    static TextureLookup& Lookup() { return SeverAssets; }

private:
    friend class ImageDownloaderBase<ImageDownloader>;
    void OnConfigReady();
};

}  // namespace kestro::Portal
