/*
 * Follows points between consecutive frames with pyramidal Lucas-Kanade optical flow, there and
 * back, and keeps those that return close to their start. NextFrame must run once for each frame
 * before Follow, which reads the last two pyramids; after Forget it takes two frames before a
 * point can be kept.
 */
#include "kestro/backends/tracking/point_tracker.h"

#include <opencv2/video/tracking.hpp>

namespace kestro::backends::tracking {
namespace {

const cv::Size kWindow(21, 21);
constexpr int kLevels = 3;
const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);

}  // namespace

void PointTracker::NextFrame(const cv::Mat& grey) {
    previous_ = std::move(current_);
    current_.clear();
    cv::buildOpticalFlowPyramid(grey, current_, kWindow, kLevels);
}

void PointTracker::Forget() {
    previous_.clear();
    current_.clear();
}

void PointTracker::Follow(const std::vector<cv::Point2f>& points, std::vector<cv::Point2f>* moved,
                          std::vector<bool>* kept) const {
    // Points that are not kept stay at (0, 0), so callers must look at kept before using moved.
    moved->assign(points.size(), {});
    kept->assign(points.size(), false);
    if (points.empty() || previous_.empty() || current_.empty()) return;
    std::vector<cv::Point2f> forward;
    std::vector<cv::Point2f> backward;
    std::vector<unsigned char> forwardOk;
    std::vector<unsigned char> backwardOk;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(previous_, current_, points, forward, forwardOk, error, kWindow, kLevels, kCriteria);
    cv::calcOpticalFlowPyrLK(current_, previous_, forward, backward, backwardOk, error, kWindow, kLevels, kCriteria);
    const float limit = maxForwardBackwardPx_ * maxForwardBackwardPx_;
    const cv::Rect2f frame(0.0f, 0.0f, static_cast<float>(current_[0].cols), static_cast<float>(current_[0].rows));
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Compared as squares: with a limit of 1 pixel, a drift of (0.6, 0.6) gives 0.72 and
        // passes.
        const cv::Point2f drift = backward[i] - points[i];
        if (!forwardOk[i] || !backwardOk[i] || drift.dot(drift) > limit || !frame.contains(forward[i])) continue;
        (*moved)[i] = forward[i];
        (*kept)[i] = true;
    }
}

}  // namespace kestro::backends::tracking
