#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace kestro::backends::tracking {

// Follows points from one frame to the next with pyramidal optical flow, keeping only those
// that flow back to where they started (forward-backward check). Pyramids are built once per
// frame and shared by every marker's points.
class PointTracker {
public:
    explicit PointTracker(float maxForwardBackwardPx) : maxForwardBackwardPx_(maxForwardBackwardPx) {}

    // Takes the new frame; the previous one becomes the flow's start.
    void NextFrame(const cv::Mat& grey);
    bool hasPrevious() const { return !previous_.empty(); }
    void Forget();

    // Moves points from the previous frame into the current one; kept[i] says whether point i
    // survived (its new place is then in moved[i]).
    void Follow(const std::vector<cv::Point2f>& points, std::vector<cv::Point2f>* moved, std::vector<bool>* kept) const;

private:
    float maxForwardBackwardPx_;
    std::vector<cv::Mat> previous_;
    std::vector<cv::Mat> current_;
};

}  // namespace kestro::backends::tracking
