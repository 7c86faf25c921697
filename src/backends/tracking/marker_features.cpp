/*
 * Turns a marker picture into the data frames are matched against. The picture becomes grey and is
 * resized so that its longer side is markerSide; ORB features are taken from that reference, then
 * from warped copies that imitate a page turned steeply. Points from the warped copies are mapped
 * back, so all match points share the reference's pixel coordinates. A thumbnail of the reference
 * is made last.
 */
#include "kestro/backends/tracking/marker_features.h"

#include <algorithm>
#include <cmath>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace kestro::backends::tracking {

using platform::RecognizerOptions;

namespace {

constexpr double kThumbnailArea = 4800.0;  // 60 x 80 for a portrait page
constexpr int kViewMaskMarginPx = 4;       // keeps keypoints off the warped page's edge

// The reference as a camera sees it turned back by `degrees` about its horizontal axis (or its
// vertical one), from a distance of twice its longer side: reference pixels to view pixels,
// placed so the view starts at the origin.
cv::Matx33d SteepViewHomography(cv::Size reference, float degrees, bool vertical, cv::Size* viewSize) {
    const float w = static_cast<float>(reference.width);
    const float h = static_cast<float>(reference.height);
    // Points lie at most half the longer side from the centre, so z stays at or above 1.5 times
    // that side and the division below cannot reach zero.
    const float depth = 2.0f * std::max(w, h);
    const float angle = degrees * static_cast<float>(CV_PI) / 180.0f;
    const std::vector<cv::Point2f> source{{0, 0}, {w, 0}, {w, h}, {0, h}};
    std::vector<cv::Point2f> seen;
    for (const auto& p : source) {
        const cv::Point2f c(p.x - w / 2, p.y - h / 2);
        const float along = vertical ? c.x : c.y;
        // With a 400 x 300 reference at 60 degrees about the horizontal axis, depth is 800 and the
        // bottom edge has z of about 670, the top edge about 930. The bottom is then seen about
        // 478 pixels wide and the top about 344.
        const float z = depth - along * std::sin(angle);
        const cv::Point2f flat = vertical ? cv::Point2f(c.x * std::cos(angle), c.y)
                                          : cv::Point2f(c.x, c.y * std::cos(angle));
        seen.emplace_back(flat * (depth / z));
    }
    const cv::Rect2f bounds = cv::boundingRect(seen);
    // The corners were measured from the page's centre, so some are negative; without this shift
    // the warp would cut off that part of the view.
    for (auto& p : seen) p -= bounds.tl();
    *viewSize = {static_cast<int>(std::ceil(bounds.width)), static_cast<int>(std::ceil(bounds.height))};
    return cv::Matx33d(cv::getPerspectiveTransform(source, seen));
}

// Appends points and descriptors together, so matchPoints[i] stays the place of descriptor row i.
// FeatureMatcher returns such a row number as markerKeypoint, and adding to one list alone would
// shift every later match.
void AddMatchFeatures(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
                      const cv::Matx33d& toReference, MarkerFeatures& features) {
    if (keypoints.empty()) return;
    std::vector<cv::Point2f> points;
    cv::KeyPoint::convert(keypoints, points);
    cv::perspectiveTransform(points, points, cv::Mat(toReference));
    features.matchPoints.insert(features.matchPoints.end(), points.begin(), points.end());
    features.matchDescriptors.push_back(descriptors);
}

void AddSteepViews(const cv::Mat& reference, const RecognizerOptions& options, MarkerFeatures& features) {
    // Zero or less in either setting turns the steep views off, and the marker is matched by its
    // straight view alone.
    if (options.steepViewDegrees <= 0.0f || options.steepViewFeatures <= 0) return;
    auto orb = cv::ORB::create(options.steepViewFeatures);
    // Two axes and two signs give four views, with a different edge of the page nearest in each.
    // The feature limit applies per view, so together they can add about four times
    // steepViewFeatures.
    for (const bool vertical : {false, true}) {
        for (const float sign : {1.0f, -1.0f}) {
            cv::Size viewSize;
            const cv::Matx33d toView = SteepViewHomography(reference.size(), sign * options.steepViewDegrees, vertical,
                                                           &viewSize);
            cv::Mat view;
            cv::warpPerspective(reference, view, cv::Mat(toView), viewSize, cv::INTER_AREA);
            cv::Mat mask = cv::Mat::zeros(viewSize, CV_8UC1);
            // A white page sent through the same warp marks the view pixels that come from the
            // reference. Outside it is black fill, and the border between the two would otherwise
            // yield corners the marker does not have.
            cv::warpPerspective(cv::Mat(reference.size(), CV_8UC1, cv::Scalar(255)), mask, cv::Mat(toView), viewSize,
                                cv::INTER_NEAREST);
            // An empty kernel stands for 3 x 3, so each iteration takes one pixel off the mask's
            // edge, four in all.
            cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), kViewMaskMarginPx);
            std::vector<cv::KeyPoint> keypoints;
            cv::Mat descriptors;
            orb->detectAndCompute(view, mask, keypoints, descriptors);
            // The inverse takes keypoints from view pixels back to reference pixels.
            AddMatchFeatures(keypoints, descriptors, toView.inv(), features);
        }
    }
}

}  // namespace

cv::Mat GreyFromTexture(const engine::Texture& texture) {
    const int type = texture.channels() == 4 ? CV_8UC4 : CV_8UC3;
    const std::size_t expected = static_cast<std::size_t>(texture.width()) *
                                 static_cast<std::size_t>(texture.height()) * texture.channels();
    // This must come before the Mat below, which trusts the given size and would read past a
    // buffer that is too short.
    if (texture.width() <= 0 || texture.height() <= 0 || texture.pixels().size() < expected) return {};
    // The Mat borrows the texture's memory without copying. The const_cast is sound because
    // cvtColor only reads it, and the grey result owns its pixels.
    const cv::Mat view(texture.height(), texture.width(), type, const_cast<std::uint8_t*>(texture.pixels().data()));
    cv::Mat grey;
    cv::cvtColor(view, grey, texture.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
    return grey;
}

cv::Size ThumbnailSize(cv::Size reference) {
    const double aspect = static_cast<double>(reference.width) / std::max(reference.height, 1);
    // Height follows from area = height * height * aspect: 640 x 480 gives the root of 3600, so 80
    // x 60. The minimum of 8 matters for strips: 1000 x 10 gives 7, raised to 8, and a width of
    // 800.
    const int height = std::max(8, static_cast<int>(std::lround(std::sqrt(kThumbnailArea / aspect))));
    const int width = std::max(8, static_cast<int>(std::lround(height * aspect)));
    return {width, height};
}

std::shared_ptr<const MarkerFeatures> ComputeMarkerFeatures(const engine::Texture& picture,
                                                            const RecognizerOptions& options, std::string* error) {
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
        features->referenceScale = static_cast<double>(options.markerSide) / std::max(grey.cols, grey.rows);
        // If markerSide were 500, a 2000 x 1 picture would have scale 0.25 and its height would
        // round to 0; the minimum of 1 keeps the resize valid.
        features->referenceSize = {std::max(1, static_cast<int>(std::lround(grey.cols * features->referenceScale))),
                                   std::max(1, static_cast<int>(std::lround(grey.rows * features->referenceScale)))};
        cv::Mat reference;
        // Area averaging avoids aliasing when shrinking; an enlarged picture is interpolated
        // linearly.
        cv::resize(grey, reference, features->referenceSize, 0, 0,
                   features->referenceScale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
        auto orb = cv::ORB::create(options.markerFeatures);
        orb->detectAndCompute(reference, cv::noArray(), features->keypoints, features->descriptors);
        // The straight view goes in first, so an index below keypoints.size() means the same
        // feature in keypoints and in matchPoints.
        AddMatchFeatures(features->keypoints, features->descriptors, cv::Matx33d::eye(), *features);
        AddSteepViews(reference, options, *features);
        cv::resize(reference, features->thumbnail, ThumbnailSize(features->referenceSize), 0, 0, cv::INTER_AREA);
        return features;
    } catch (const cv::Exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace kestro::backends::tracking
