#include "platform/tracking/trackability.h"

#include <algorithm>
#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/tracking/marker_features.h"

namespace engine {
namespace {

constexpr int kGrid = 4;  // the page is judged in 4 x 4 areas
// Two features closer than this are one corner found at two pyramid levels, not a repeat.
constexpr float kSameSpotPx = 8.0f;
// Descriptors this close are confused by the matcher's ratio test once camera noise is added.
constexpr int kLookAlikeHamming = 50;
constexpr float kOrbBorder = 31.0f;  // ORB's default edge threshold
// Areas of 16 with a fair share of features for scores 1 to 5.
constexpr std::array<double, 5> kSpreadSteps{2, 4, 6, 8, 11};

struct Criterion {
    int score;
    std::string reason;
};

// Thresholds of a measure for scores 1 to 5; below the first: 0.
int ScoreOf(double value, const std::array<double, 5>& steps) {
    int score = 0;
    for (double step : steps)
        if (value >= step) ++score;
    return score;
}

std::string Percent(double fraction) { return std::to_string(static_cast<int>(fraction * 100.0 + 0.5)) + "%"; }

Criterion Size(const Texture& picture) {
    const int side = std::max(picture.width(), picture.height());
    // Below the recogniser's reference size the picture is enlarged and its features blur.
    const int score = ScoreOf(side, {40, 80, 160, 240, 320});
    return {score, "too small (" + std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                       " pixels; give at least 320 on the longer side)"};
}

Criterion Count(const MarkerFeatures& features) {
    const auto n = static_cast<double>(features.keypoints.size());
    return {ScoreOf(n, {30, 80, 150, 250, 400}), "too few features (" + std::to_string(features.keypoints.size()) + ")"};
}

Criterion Spread(const MarkerFeatures& features) {
    // ORB finds nothing within its patch border of the reference's edges: the areas are laid
    // over the inner part where features can be.
    const cv::Rect2f inner(kOrbBorder, kOrbBorder, std::max(1.0f, features.referenceSize.width - 2.0f * kOrbBorder),
                           std::max(1.0f, features.referenceSize.height - 2.0f * kOrbBorder));
    std::array<int, kGrid * kGrid> cells{};
    for (const auto& k : features.keypoints) {
        const int cx = std::clamp(static_cast<int>((k.pt.x - inner.x) * kGrid / inner.width), 0, kGrid - 1);
        const int cy = std::clamp(static_cast<int>((k.pt.y - inner.y) * kGrid / inner.height), 0, kGrid - 1);
        ++cells[static_cast<std::size_t>(cy * kGrid + cx)];
    }
    // An area counts when it holds a fair share: at least a quarter of an even split.
    const double fair = std::max(2.0, features.keypoints.size() / (4.0 * kGrid * kGrid));
    const auto covered = std::count_if(cells.begin(), cells.end(), [&](int c) { return c >= fair; });
    return {ScoreOf(static_cast<double>(covered), kSpreadSteps),
            "features bunched in one place (" + std::to_string(covered) + " of 16 areas of the page have enough)"};
}

Criterion Distinctness(const MarkerFeatures& features) {
    const cv::Mat& d = features.descriptors;
    if (d.rows < 2) return {0, "repetitive pattern (no distinct features)"};
    int lookAlike = 0;
    for (int i = 0; i < d.rows; ++i) {
        for (int j = 0; j < d.rows; ++j) {
            if (i == j) continue;
            const cv::Point2f apart = features.keypoints[i].pt - features.keypoints[j].pt;
            if (apart.dot(apart) < kSameSpotPx * kSameSpotPx) continue;
            if (cv::norm(d.row(i), d.row(j), cv::NORM_HAMMING) < kLookAlikeHamming) {
                ++lookAlike;
                break;
            }
        }
    }
    const double distinct = 1.0 - static_cast<double>(lookAlike) / d.rows;
    return {ScoreOf(distinct, {0.2, 0.35, 0.5, 0.65, 0.8}),
            "repetitive pattern (" + Percent(1.0 - distinct) + " of the features look alike)"};
}

}  // namespace

TrackabilityRating RateTrackability(const Texture& picture) {
    std::string error;
    const auto features = ComputeMarkerFeatures(picture, RecognizerOptions{}, &error);
    if (!features) return {0, "the picture cannot be read: " + error};
    // In this order, so that a tie names the cause an author can fix first.
    std::vector<Criterion> criteria;
    try {
        criteria = {Size(picture), Count(*features), Spread(*features), Distinctness(*features)};
    } catch (const cv::Exception& e) {
        return {0, std::string("the picture cannot be rated: ") + e.what()};
    }
    const auto weakest = std::min_element(criteria.begin(), criteria.end(),
                                          [](const Criterion& a, const Criterion& b) { return a.score < b.score; });
    if (weakest->score == 5)
        return {5, "good: " + std::to_string(features->keypoints.size()) + " distinct features spread over the page"};
    return {weakest->score, weakest->reason};
}

}  // namespace engine
