#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "kestro/backends/tracking/synthetic_views.h"

namespace kestro::test {

// Real photographs held up as printed pages: the pictures Debian's scikit-image package ships,
// unpacked by scripts/fetch-photographs (the bootstrap runs it).

// The photographs loaded as markers, and others of the same kind that never are.
inline const std::vector<std::string> kMarkerPhotographs{
    "astronaut.png",       "camera.png", "chelsea.png", "coffee.png",
    "motorcycle_left.png", "rocket.jpg", "coins.png",   "ihc.png"};
inline const std::vector<std::string> kOtherPhotographs{
    "hubble_deep_field.jpg", "retina.jpg", "grass.png", "gravel.png", "brick.png", "moon.png"};

// RGB; fails the running test (and returns an empty picture) when the file cannot be read.
cv::Mat LoadPhotograph(const std::string& name);

// A way a fan's phone sees a page that drawn test pages alone do not exercise.
struct HardView {
    std::string condition;  // "steep", "covered", "dark", "moving"
    backends::tracking::ViewParams view;
};
// Steep views (60 and 70 degrees about either axis), a hand over each quarter, low light and
// motion blur; the page at about 60% of the frame height.
std::vector<HardView> HardViews();

// A short hand-held clip of one page under one hard view: the view swaying slightly frame to
// frame over the background. *outlines gets where the page lies in each frame.
std::vector<cv::Mat> HandHeldGreyClip(const cv::Mat& background, const cv::Mat& page,
                                      const backends::tracking::ViewParams& view, int frames,
                                      std::vector<backends::tracking::Quad>* outlines = nullptr);

}  // namespace kestro::test
