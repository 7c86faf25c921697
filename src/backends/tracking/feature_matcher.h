#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "kestro/backends/tracking/marker_features.h"
#include "kestro/platform/tracking/recognizer_options.h"

namespace kestro::backends::tracking {

// Matches a frame's descriptors against every marker at once (approximate nearest neighbours
// over binary descriptors), keeping only distinctive matches.
class FeatureMatcher {
public:
    struct Pair {
        int frameKeypoint;
        int markerKeypoint;
    };

    explicit FeatureMatcher(const platform::RecognizerOptions& options);
    ~FeatureMatcher();

    // Rebuilds the index; markers[i]'s matches come back in slot i of Match()'s result.
    void SetMarkers(const std::vector<std::shared_ptr<const MarkerFeatures>>& markers);
    std::vector<std::vector<Pair>> Match(const cv::Mat& frameDescriptors) const;

private:
    struct Index;
    platform::RecognizerOptions options_;
    std::unique_ptr<Index> index_;
    std::size_t markers_ = 0;
};

}  // namespace kestro::backends::tracking
