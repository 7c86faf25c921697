#include "kestro/backends/tracking/page_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "kestro/backends/tracking/marker_geometry.h"

namespace kestro::backends::tracking {
namespace {

constexpr int kAlignIterations = 20;
constexpr double kAlignEpsilon = 1e-3;
constexpr int kAlignBlur = 3;
// A correction that moves a corner of the page further than this share of its longer side is
// not a refinement: a corner the picture's detail hardly reaches (under a hand, in a flat area)
// has been pulled away.
constexpr double kMaxCornerCorrection = 0.1;
// A page judged without its worst quarter must already look this much like the picture as a
// whole: a hand takes some of the likeness, clutter has none to begin with.
constexpr double kMinCoveredCorrelation = 0.35;

// The frame around the page, resampled into thumbnail pixels through the homography.
std::optional<cv::Mat> Rectify(const cv::Mat& grey, const cv::Matx33d& fromThumb, cv::Size thumb) {
    const Quad quad = ProjectOutline(fromThumb, thumb);
    cv::Rect2f bounds = cv::boundingRect(std::vector<cv::Point2f>(quad.begin(), quad.end()));
    const cv::Rect inside = cv::Rect(bounds) & cv::Rect(0, 0, grey.cols, grey.rows);
    if (inside.area() == 0) return std::nullopt;
    // Shrink the page's region to about the thumbnail's size first, so that the warp samples an
    // averaged picture instead of aliasing a large page.
    const double factor = std::max(1.0, std::sqrt(static_cast<double>(inside.area()) / thumb.area()) / 1.5);
    cv::Mat region;
    cv::resize(grey(inside), region, cv::Size(), 1.0 / factor, 1.0 / factor, cv::INTER_AREA);
    const cv::Matx33d toRegion(1.0 / factor, 0, -inside.x / factor, 0, 1.0 / factor, -inside.y / factor, 0, 0, 1);
    cv::Mat rectified;
    cv::warpPerspective(region, rectified, cv::Mat(toRegion * fromThumb), thumb,
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
    return rectified;
}

// Aligns the rectified page with the thumbnail (a 3x3 warp in thumbnail pixels, starting from
// none), over the mask's pixels; the correlation, or -1 without convergence.
double Align(const cv::Mat& thumbnail, const cv::Mat& rectified, cv::InputArray mask, int motion, cv::Mat& warp) {
    try {
        if (motion == cv::MOTION_HOMOGRAPHY)
            return cv::findTransformECC(
                thumbnail, rectified, warp, motion,
                cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, kAlignIterations, kAlignEpsilon),
                mask, kAlignBlur);
        cv::Mat affine = warp.rowRange(0, 2);
        return cv::findTransformECC(
            thumbnail, rectified, affine, motion,
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, kAlignIterations, kAlignEpsilon), mask,
            kAlignBlur);
    } catch (const cv::Exception&) {
        return -1.0;
    }
}

double Correlation(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat result;
    cv::matchTemplate(a, b, result, cv::TM_CCOEFF_NORMED);
    const double value = result.at<float>(0, 0);
    return std::isfinite(value) ? value : -1.0;
}

// The quarter of the thumbnail that looks least like the aligned page.
cv::Rect WorstQuarter(const cv::Mat& thumbnail, const cv::Mat& rectified, const cv::Mat& warp) {
    cv::Mat aligned;
    cv::warpPerspective(rectified, aligned, warp, thumbnail.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
    const int halfW = thumbnail.cols / 2;
    const int halfH = thumbnail.rows / 2;
    const std::array<cv::Rect, 4> quarters{cv::Rect(0, 0, halfW, halfH),
                                           cv::Rect(halfW, 0, thumbnail.cols - halfW, halfH),
                                           cv::Rect(halfW, halfH, thumbnail.cols - halfW, thumbnail.rows - halfH),
                                           cv::Rect(0, halfH, halfW, thumbnail.rows - halfH)};
    cv::Rect worst = quarters[0];
    double lowest = 2.0;
    for (const auto& quarter : quarters) {
        const double c = Correlation(thumbnail(quarter), aligned(quarter));
        if (c < lowest) {
            lowest = c;
            worst = quarter;
        }
    }
    return worst;
}

double LargestCornerMove(const cv::Mat& warp, cv::Size thumb) {
    cv::Matx33d w;
    cv::Mat(warp).convertTo(cv::Mat(3, 3, CV_64F, w.val), CV_64F);
    const Quad moved = ProjectOutline(w, thumb);
    const Quad still = ProjectOutline(cv::Matx33d::eye(), thumb);
    double largest = 0.0;
    for (int i = 0; i < 4; ++i) largest = std::max(largest, cv::norm(moved[i] - still[i]));
    return largest;
}

}  // namespace

PageCheck CheckPage(const cv::Mat& grey, const cv::Matx33d& homography, const MarkerFeatures& marker,
                    double minCorrelation) {
    PageCheck check;
    check.homography = homography;
    const cv::Size thumb = marker.thumbnail.size();
    if (thumb.area() == 0 || grey.empty()) return check;
    // Thumbnail pixels to picture pixels.
    const cv::Matx33d scale(static_cast<double>(marker.pictureSize.width) / thumb.width, 0, 0, 0,
                            static_cast<double>(marker.pictureSize.height) / thumb.height, 0, 0, 0, 1);
    const auto rectified = Rectify(grey, homography * scale, thumb);
    if (!rectified) return check;
    const double maxMove = kMaxCornerCorrection * std::max(thumb.width, thumb.height);
    cv::Mat warp = cv::Mat::eye(3, 3, CV_32F);
    double correlation = Align(marker.thumbnail, *rectified, cv::noArray(), cv::MOTION_HOMOGRAPHY, warp);
    if (correlation > -1.0 && LargestCornerMove(warp, thumb) > maxMove) {
        warp = cv::Mat::eye(3, 3, CV_32F);
        correlation = Align(marker.thumbnail, *rectified, cv::noArray(), cv::MOTION_AFFINE, warp);
    }
    if (correlation < minCorrelation && correlation >= kMinCoveredCorrelation) {
        // Judge the page again without the quarter that differs most, aligned anew from the start
        // and without perspective: three quarters hold the fourth's corner only loosely.
        cv::Mat mask(thumb, CV_8UC1, cv::Scalar(255));
        mask(WorstQuarter(marker.thumbnail, *rectified, warp)).setTo(0);
        cv::Mat partial = cv::Mat::eye(3, 3, CV_32F);
        const double rest = Align(marker.thumbnail, *rectified, mask, cv::MOTION_AFFINE, partial);
        if (rest > correlation && LargestCornerMove(partial, thumb) <= maxMove) {
            correlation = rest;
            warp = partial;
        }
    }
    check.correlation = correlation;
    if (correlation > -1.0 && LargestCornerMove(warp, thumb) <= maxMove) {
        cv::Mat precise;
        warp.convertTo(precise, CV_64F);
        const cv::Matx33d w(precise.ptr<double>());
        check.homography = homography * scale * w * scale.inv();
    }
    return check;
}

}  // namespace kestro::backends::tracking
