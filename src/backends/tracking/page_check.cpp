/*
 * Judges whether the page under a homography looks like the marker's picture. The page's part of
 * the frame is cut out, shrunk, warped to the thumbnail's shape and aligned to the thumbnail by
 * ECC, whose correlation is the result.
 */
#include "backends/tracking/page_check.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "backends/tracking/marker_geometry.h"

namespace kestro::engine {
namespace {

// The alignment stops after this many rounds, or sooner once the correlation gains less than the
// epsilon.
constexpr int kAlignIterations = 20;
constexpr double kAlignEpsilon = 1e-3;
constexpr int kAlignBlur = 3;

}  // namespace

double PageCorrelation(const cv::Mat& grey, const cv::Matx33d& homography, const MarkerFeatures& marker) {
    const cv::Size thumb = marker.thumbnail.size();
    // -1 is the lowest possible correlation, so callers can compare it with their threshold
    // without a separate error path.
    if (thumb.area() == 0 || grey.empty()) return -1.0;
    // Thumbnail pixels to frame pixels.
    const cv::Matx33d fromThumb =
        homography * cv::Matx33d(static_cast<double>(marker.pictureSize.width) / thumb.width, 0, 0, 0,
                                 static_cast<double>(marker.pictureSize.height) / thumb.height, 0, 0, 0, 1);
    const Quad quad = ProjectOutline(fromThumb, thumb);
    cv::Rect2f bounds = cv::boundingRect(std::vector<cv::Point2f>(quad.begin(), quad.end()));
    const cv::Rect inside = cv::Rect(bounds) & cv::Rect(0, 0, grey.cols, grey.rows);
    if (inside.area() == 0) return -1.0;
    // Shrink the page's region to about the thumbnail's size first, so that the warp samples an
    // averaged picture instead of aliasing a large page.
    const double factor = std::max(1.0, std::sqrt(static_cast<double>(inside.area()) / thumb.area()) / 1.5);
    cv::Mat region;
    cv::resize(grey(inside), region, cv::Size(), 1.0 / factor, 1.0 / factor, cv::INTER_AREA);
    // Follows the crop and the shrinking: with inside.x at 100 and a factor of 4, frame x 180
    // becomes 20.
    const cv::Matx33d toRegion(1.0 / factor, 0, -inside.x / factor, 0, 1.0 / factor, -inside.y / factor, 0, 0, 1);
    cv::Mat rectified;
    // WARP_INVERSE_MAP is needed because the matrix leads from thumbnail to region, from
    // destination to source. Page parts outside the region turn black.
    cv::warpPerspective(region, rectified, cv::Mat(toRegion * fromThumb), thumb, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, cv::Scalar(0));
    try {
        // Starts from no movement; the affine fit takes up small errors in the homography, and the
        // warp itself is then discarded.
        cv::Mat warp = cv::Mat::eye(2, 3, CV_32F);
        return cv::findTransformECC(marker.thumbnail, rectified, warp, cv::MOTION_AFFINE,
                                    cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, kAlignIterations,
                                                     kAlignEpsilon),
                                    cv::noArray(), kAlignBlur);
    } catch (const cv::Exception&) {
        return -1.0;
    }
}

}  // namespace kestro::engine
