#pragma once

#include <opencv2/core.hpp>

#include "kestro/backends/tracking/marker_features.h"

namespace kestro::backends::tracking {

struct PageCheck {
    // Of the rectified page with the marker's thumbnail after alignment, from -1 to 1; -1 when
    // it cannot be computed (page outside the frame, flat region, no convergence).
    double correlation = -1.0;
    // The homography (picture pixels to frame pixels) corrected by that alignment: matched
    // features place a page turned far away only roughly, its pixels place it exactly.
    cv::Matx33d homography = cv::Matx33d::eye();
};

// Rectifies the frame through the homography and aligns it with the marker's thumbnail.
// Matching features alone accept look-alike clutter; the rectified page must look like the
// picture too. A page of which one quarter looks nothing like the picture (a hand over it) is
// judged on the other three.
PageCheck CheckPage(const cv::Mat& grey, const cv::Matx33d& homography, const MarkerFeatures& marker,
                    double minCorrelation);

}  // namespace kestro::backends::tracking
