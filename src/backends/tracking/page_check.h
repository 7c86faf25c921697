#pragma once

#include <opencv2/core.hpp>

#include "backends/tracking/marker_features.h"

namespace kestro::engine {

// How well the frame, rectified through the homography (picture pixels to frame pixels),
// matches the marker's thumbnail after a small alignment: the correlation coefficient, from -1
// to 1; -1 when it cannot be computed (page outside the frame, flat region, no convergence).
// Matching features alone accept look-alike clutter; the rectified page must look like the
// picture too.
double PageCorrelation(const cv::Mat& grey, const cv::Matx33d& homography, const MarkerFeatures& marker);

}  // namespace kestro::engine
