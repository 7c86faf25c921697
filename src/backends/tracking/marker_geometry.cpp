#include "kestro/backends/tracking/marker_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>

namespace kestro::backends::tracking {
namespace {

constexpr float kMinSidePx = 16.0f;
constexpr double kMinAreaFraction = 0.004;  // about 35 x 35 px in a 640 x 480 frame
constexpr double kMaxAreaFraction = 4.0;    // a page held much closer than the frame is not tracked
constexpr float kMaxOppositeSideRatio = 5.0f;

double Cross(cv::Point2f o, cv::Point2f a, cv::Point2f b) {
    return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
}

float Length(cv::Point2f a, cv::Point2f b) { return static_cast<float>(cv::norm(a - b)); }

}  // namespace

Quad ProjectOutline(const cv::Matx33d& homography, cv::Size picture) {
    const float w = static_cast<float>(picture.width);
    const float h = static_cast<float>(picture.height);
    const std::vector<cv::Point2f> corners{{0, 0}, {w, 0}, {w, h}, {0, h}};
    std::vector<cv::Point2f> projected;
    cv::perspectiveTransform(corners, projected, cv::Mat(homography));
    return {projected[0], projected[1], projected[2], projected[3]};
}

bool IsPlausibleOutline(const Quad& quad, cv::Size frame) {
    for (const auto& p : quad)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // Image y points down, so a page that is not mirrored turns clockwise on screen: every
    // corner's cross product is positive.
    for (int i = 0; i < 4; ++i)
        if (Cross(quad[i], quad[(i + 1) % 4], quad[(i + 2) % 4]) <= 0.0) return false;
    std::array<float, 4> sides{};
    for (int i = 0; i < 4; ++i) {
        sides[i] = Length(quad[i], quad[(i + 1) % 4]);
        if (sides[i] < kMinSidePx) return false;
    }
    if (std::max(sides[0], sides[2]) > kMaxOppositeSideRatio * std::min(sides[0], sides[2])) return false;
    if (std::max(sides[1], sides[3]) > kMaxOppositeSideRatio * std::min(sides[1], sides[3])) return false;
    const double area = 0.5 * (Cross(quad[0], quad[1], quad[2]) + Cross(quad[0], quad[2], quad[3]));
    const double frameArea = static_cast<double>(frame.width) * frame.height;
    return area >= kMinAreaFraction * frameArea && area <= kMaxAreaFraction * frameArea;
}

bool SolveMarkerPose(const Quad& quad, cv::Size picture, float widthMetres, cv::Size frame,
                     float verticalFieldOfViewDegrees, glm::mat4* pose) {
    if (picture.width <= 0 || picture.height <= 0 || widthMetres <= 0.0f || frame.height <= 0) return false;
    const double halfW = widthMetres * 0.5;
    const double halfH = halfW * picture.height / picture.width;
    // OpenCV's camera looks down +z with +y pointing down; the page's points are given in that
    // handedness (y down the picture) and flipped into the scene convention afterwards.
    const std::vector<cv::Point3d> object{
        {-halfW, -halfH, 0}, {halfW, -halfH, 0}, {halfW, halfH, 0}, {-halfW, halfH, 0}};
    const std::vector<cv::Point2d> image(quad.begin(), quad.end());
    const double focal = 0.5 * frame.height / std::tan(verticalFieldOfViewDegrees * CV_PI / 360.0);
    const cv::Matx33d camera(focal, 0, 0.5 * frame.width, 0, focal, 0.5 * frame.height, 0, 0, 1);
    cv::Vec3d rvec;
    cv::Vec3d tvec;
    if (!cv::solvePnP(object, image, camera, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE)) return false;
    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    // Scene = F * OpenCV * F with F = diag(1, -1, 1) on both sides (camera and page axes).
    glm::mat4 m(1.0f);
    const double flip[3] = {1.0, -1.0, 1.0};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m[col][row] = static_cast<float>(flip[row] * r(row, col) * flip[col]);
        m[3][row] = static_cast<float>(flip[row] * tvec[row]);
    }
    *pose = m;
    return tvec[2] > 0.0;
}

}  // namespace kestro::backends::tracking
