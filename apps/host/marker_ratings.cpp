#include "host/marker_ratings.h"

#include <string_view>

namespace kestro::host {
namespace {

// Past this many pictures or lists the oldest content is forgotten; a sample hunt holds five.
constexpr std::size_t kKept = 4096;

}  // namespace

std::uint64_t MarkerRatings::Digest(const engine::Texture& picture) {
    const auto& pixels = picture.pixels();
    const std::string_view bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    // The size in too: the same bytes at another width are another picture.
    return std::hash<std::string_view>{}(bytes) ^
           (static_cast<std::uint64_t>(picture.width()) << 32 | picture.height());
}

backends::tracking::TrackabilityRating MarkerRatings::Rate(const engine::Texture& picture) {
    const auto digest = Digest(picture);
    {
        std::lock_guard lock(mutex_);
        if (const auto it = ratings_.find(digest); it != ratings_.end()) return it->second;
    }
    const auto rating = backends::tracking::RateTrackability(picture);
    std::lock_guard lock(mutex_);
    if (ratings_.size() >= kKept) ratings_.clear();
    ratings_[digest] = rating;
    return rating;
}

std::vector<backends::tracking::LookAlikeMarkers> MarkerRatings::LookAlikes(
    const std::vector<std::shared_ptr<const engine::Texture>>& pictures) {
    std::vector<std::uint64_t> key;
    for (const auto& picture : pictures) key.push_back(picture ? Digest(*picture) : 0);
    {
        std::lock_guard lock(mutex_);
        if (const auto it = lookAlikes_.find(key); it != lookAlikes_.end()) return it->second;
    }
    auto pairs = backends::tracking::FindLookAlikeMarkers(pictures);
    std::lock_guard lock(mutex_);
    if (lookAlikes_.size() >= kKept) lookAlikes_.clear();
    lookAlikes_[key] = pairs;
    return pairs;
}

}  // namespace kestro::host
