/*
 * Prepares a marker picture for recognition: it is turned to grey, scaled to a common reference
 * size, searched for ORB keypoints and reduced to a small thumbnail. The texture overload only
 * converts and hands over to the grey one. Failures come back as null with a reason, and
 * GreyFromTexture signals its own with an empty image.
 */
#include "backends/tracking/marker_features.h"

#include <algorithm>
#include <cmath>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace kestro::engine {
namespace {

constexpr double kThumbnailArea = 4800.0;  // 60 x 80 for a portrait page

}  // namespace

cv::Mat GreyFromTexture(const Texture& texture) {
    const int type = texture.channels() == 4 ? CV_8UC4 : CV_8UC3;
    const std::size_t expected =
        static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height()) * texture.channels();
    if (texture.width() <= 0 || texture.height() <= 0 || texture.pixels().size() < expected) return {};
    // Wraps the texture's pixels without copying. The const_cast is only there for the
    // constructor: cvtColor reads the view and writes to a new image, which does not depend on the
    // texture.
    const cv::Mat view(texture.height(), texture.width(), type, const_cast<std::uint8_t*>(texture.pixels().data()));
    cv::Mat grey;
    cv::cvtColor(view, grey, texture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    return grey;
}

cv::Size ThumbnailSize(cv::Size reference) {
    const double aspect = static_cast<double>(reference.width) / std::max(reference.height, 1);
    // Solves width x height = area for the given aspect. A 300 x 400 reference has aspect 0.75, so
    // the height is sqrt(4800 / 0.75) = 80 and the width 60. The minimum of 8 keeps very long
    // shapes usable.
    const int height = std::max(8, static_cast<int>(std::lround(std::sqrt(kThumbnailArea / aspect))));
    const int width = std::max(8, static_cast<int>(std::lround(height * aspect)));
    return {width, height};
}

std::shared_ptr<const MarkerFeatures> ComputeMarkerFeatures(const Texture& picture, const RecognizerOptions& options,
                                                            std::string* error) {
    const cv::Mat grey = GreyFromTexture(picture);
    if (grey.empty()) {
        if (error) *error = "the picture has no pixels";
        return nullptr;
    }
    return ComputeMarkerFeatures(grey, options, error);
}

std::shared_ptr<const MarkerFeatures> ComputeMarkerFeatures(const cv::Mat& grey, const RecognizerOptions& options,
                                                            std::string* error) {
    if (grey.empty() || grey.type() != CV_8UC1) {
        if (error) *error = "the picture has no pixels";
        return nullptr;
    }
    try {
        auto features = std::make_shared<MarkerFeatures>();
        features->pictureSize = grey.size();
        // Brings the longer side to markerSide, enlarging small pictures too. With markerSide 500,
        // a 1000 x 800 picture gets scale 0.5 and becomes 500 x 400. The minimum of 1 below keeps
        // a thin strip from rounding to zero.
        features->referenceScale = static_cast<double>(options.markerSide) / std::max(grey.cols, grey.rows);
        features->referenceSize = {std::max(1, static_cast<int>(std::lround(grey.cols * features->referenceScale))),
                                   std::max(1, static_cast<int>(std::lround(grey.rows * features->referenceScale)))};
        cv::Mat reference;
        cv::resize(grey, reference, features->referenceSize, 0, 0,
                   features->referenceScale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
        auto orb = cv::ORB::create(options.markerFeatures);
        // Keypoints are in reference pixels, not picture pixels. A picture without any still
        // succeeds with empty descriptors, which FeatureMatcher skips.
        orb->detectAndCompute(reference, cv::noArray(), features->keypoints, features->descriptors);
        cv::resize(reference, features->thumbnail, ThumbnailSize(features->referenceSize), 0, 0, cv::INTER_AREA);
        return features;
    } catch (const cv::Exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace kestro::engine
