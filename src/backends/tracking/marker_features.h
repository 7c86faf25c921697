#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "kestro/platform/engine/texture.h"
#include "kestro/platform/tracking/recognizer_options.h"

namespace kestro::backends::tracking {

// What the recogniser keeps of one marker picture, computed once.
struct MarkerFeatures {
    cv::Size pictureSize;         // of the original picture
    double referenceScale = 1.0;  // original picture pixels to reference pixels
    cv::Size referenceSize;       // the resized picture the keypoints live in
    // The reference seen straight on: ORB keypoints and descriptors (one row per keypoint).
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    // What frames are matched against: the straight view's features followed by those of the
    // reference seen from steep angles, each point where it lies on the reference. ORB does
    // not follow a page turned far from the camera; features taken from such views do.
    std::vector<cv::Point2f> matchPoints;
    cv::Mat matchDescriptors;
    cv::Mat thumbnail;  // small grey reference for the photometric check
};

// Grey copy of an RGBA or RGB texture.
cv::Mat GreyFromTexture(const engine::Texture& texture);

// Null with *error set when the picture is empty or OpenCV fails.
std::shared_ptr<const MarkerFeatures> ComputeMarkerFeatures(const engine::Texture& picture,
                                                            const platform::RecognizerOptions& options,
                                                            std::string* error = nullptr);
std::shared_ptr<const MarkerFeatures> ComputeMarkerFeatures(const cv::Mat& grey,
                                                            const platform::RecognizerOptions& options,
                                                            std::string* error = nullptr);

// The thumbnail size for a reference of the given size: about 4,800 pixels, same aspect.
cv::Size ThumbnailSize(cv::Size reference);

}  // namespace kestro::backends::tracking
