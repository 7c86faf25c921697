#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kestro/backends/tracking/look_alike_markers.h"
#include "kestro/backends/tracking/trackability.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::host {

// Marker ratings and look-alike pairs kept by the digest of each picture's pixels, so that an
// edit of a document (or of one picture) rates again only the pictures that changed.
class MarkerRatings {
public:
    backends::tracking::TrackabilityRating Rate(const engine::Texture& picture);
    std::vector<backends::tracking::LookAlikeMarkers> LookAlikes(
        const std::vector<std::shared_ptr<const engine::Texture>>& pictures);

private:
    static std::uint64_t Digest(const engine::Texture& picture);

    std::mutex mutex_;
    std::map<std::uint64_t, backends::tracking::TrackabilityRating> ratings_;
    std::map<std::vector<std::uint64_t>, std::vector<backends::tracking::LookAlikeMarkers>> lookAlikes_;
};

}  // namespace kestro::host
