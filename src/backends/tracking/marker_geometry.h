#pragma once

#include <array>

#include <glm/glm.hpp>
#include <opencv2/core.hpp>

namespace kestro::backends::tracking {

// A marker's outline in a frame: top-left, top-right, bottom-right, bottom-left, in pixels.
using Quad = std::array<cv::Point2f, 4>;

// The outline of a picture of the given size under a homography (picture pixels to frame pixels).
Quad ProjectOutline(const cv::Matx33d& homography, cv::Size picture);

// A page seen by a camera: convex, not mirrored, not degenerate, of a size a camera can resolve,
// and with no side shrunk to a sliver against its opposite. Junk homographies fail this.
bool IsPlausibleOutline(const Quad& quad, cv::Size frame);

// The marker's transform in the camera's space (scene convention: +x right, +y up, +z forward),
// with the marker's own axes +x along the picture's width, +y up the picture and +z into the
// page, its origin at the picture's centre. widthMetres is the printed picture's width. False
// when the pose cannot be solved.
bool SolveMarkerPose(const Quad& quad, cv::Size picture, float widthMetres, cv::Size frame,
                     float verticalFieldOfViewDegrees, glm::mat4* pose);

}  // namespace kestro::backends::tracking
