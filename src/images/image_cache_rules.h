#pragma once

namespace kestro {

// Where the hunt's and the portal's texture caches differ; everything else they share.
// Each also has its own class-wide memory map (UltimateHeadshotLookup in the hunt,
// SeverAssets in the portal), and only the hunt keeps ModelAssetLookup.
struct ImageCacheRules {
    enum class EmptyAddress {
        // Wait a frame, look in memory and on disk, wait another frame, then request it.
        RequestAfterTwoFrames,
        // Wait a frame, then announce the empty address without any request.
        AnnounceWithoutRequest,
    };

    bool cacheCheckRemovesPopashot;
    EmptyAddress emptyAddress;
    // The error log line also names the request's address: error + "- " + address.
    bool errorLogNamesAddress;
    // Textures are held as high-quality compressed blocks: a download's after its disk copy is
    // made, before it is shown; a disk hit's once a worker has compressed it.
    bool compressInMemory;
    // Requests carry the KestroWebRequestCert certificate handler.
    bool checksCertificate;
};

inline constexpr ImageCacheRules kHuntImageCacheRules{
    .cacheCheckRemovesPopashot = true,
    .emptyAddress = ImageCacheRules::EmptyAddress::RequestAfterTwoFrames,
    .errorLogNamesAddress = false,
    .compressInMemory = true,
    .checksCertificate = false,
};

inline constexpr ImageCacheRules kPortalImageCacheRules{
    .cacheCheckRemovesPopashot = false,
    .emptyAddress = ImageCacheRules::EmptyAddress::AnnounceWithoutRequest,
    .errorLogNamesAddress = true,
    .compressInMemory = false,
    .checksCertificate = true,
};

}  // namespace kestro
