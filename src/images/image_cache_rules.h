#pragma once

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
    enum class SuccessOrder {
        // Save to disk, (compress), add to memory, announce, count.
        StoreThenPublish,
        // Add to memory, announce, save to disk, count.
        PublishThenStore,
    };

    bool cacheCheckRemovesPopashot;
    EmptyAddress emptyAddress;
    // The error log line also names the request's address: error + "- " + address.
    bool errorLogNamesAddress;
    SuccessOrder successOrder;
    // High-quality block compression in memory, after the disk save.
    bool compressInMemory;
    // Requests carry the KestroWebRequestCert certificate handler.
    bool checksCertificate;
};

inline constexpr ImageCacheRules kHuntImageCacheRules{
    .cacheCheckRemovesPopashot = true,
    .emptyAddress = ImageCacheRules::EmptyAddress::RequestAfterTwoFrames,
    .errorLogNamesAddress = false,
    .successOrder = ImageCacheRules::SuccessOrder::StoreThenPublish,
    .compressInMemory = true,
    .checksCertificate = false,
};

inline constexpr ImageCacheRules kPortalImageCacheRules{
    .cacheCheckRemovesPopashot = false,
    .emptyAddress = ImageCacheRules::EmptyAddress::AnnounceWithoutRequest,
    .errorLogNamesAddress = true,
    .successOrder = ImageCacheRules::SuccessOrder::PublishThenStore,
    .compressInMemory = false,
    .checksCertificate = true,
};
