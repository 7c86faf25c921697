#include "kestro/backends/tracking/feature_matcher.h"

#include <opencv2/features2d.hpp>
#include <opencv2/flann.hpp>

namespace kestro::backends::tracking {

// Brute-force Hamming matching is far too slow in the distribution's build; an LSH forest with
// 8 tables of 20-bit keys and one probe is fast and finds enough true neighbours.
struct FeatureMatcher::Index {
    cv::FlannBasedMatcher matcher{cv::makePtr<cv::flann::LshIndexParams>(8, 20, 1)};
    std::vector<std::size_t> slots;  // index image -> marker slot
};

FeatureMatcher::FeatureMatcher(const platform::RecognizerOptions& options)
    : options_(options), index_(std::make_unique<Index>()) {}

FeatureMatcher::~FeatureMatcher() = default;

void FeatureMatcher::SetMarkers(const std::vector<std::shared_ptr<const MarkerFeatures>>& markers) {
    index_ = std::make_unique<Index>();
    markers_ = markers.size();
    std::vector<cv::Mat> descriptors;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i]->matchDescriptors.empty()) continue;  // nothing to match; keeps its empty slot
        descriptors.push_back(markers[i]->matchDescriptors);
        index_->slots.push_back(i);
    }
    if (descriptors.empty()) return;
    index_->matcher.add(descriptors);
    index_->matcher.train();
}

std::vector<std::vector<FeatureMatcher::Pair>> FeatureMatcher::Match(const cv::Mat& frameDescriptors) const {
    std::vector<std::vector<Pair>> out(markers_);
    if (index_->slots.empty() || frameDescriptors.empty()) return out;
    std::vector<std::vector<cv::DMatch>> knn;
    index_->matcher.knnMatch(frameDescriptors, knn, 2);
    for (const auto& neighbours : knn) {
        // LSH may return a single neighbour (or none): a lone one must still be close.
        if (neighbours.empty()) continue;
        const cv::DMatch& best = neighbours[0];
        if (best.distance > options_.maxHamming) continue;
        if (neighbours.size() > 1 && best.distance >= options_.ratio * neighbours[1].distance) continue;
        if (best.imgIdx < 0 || static_cast<std::size_t>(best.imgIdx) >= index_->slots.size()) continue;
        out[index_->slots[static_cast<std::size_t>(best.imgIdx)]].push_back({best.queryIdx, best.trainIdx});
    }
    return out;
}

}  // namespace kestro::backends::tracking
