#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "kestro/backends/tracking/marker_geometry.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::backends::tracking {

// Made-up camera pictures for tests, benchmarks and sample clips: printed pages with texture,
// cluttered surroundings, and a page seen by a camera under a given pose and picture quality.
// Everything is RGB, 8 bits per channel, and the same for the same seed.

// A page of shapes, lines and text on paper, like a program page.
cv::Mat MakeMarkerPicture(std::uint32_t seed, cv::Size size = {480, 640});
// A busy surrounding of a different kind of shapes, with no page in it.
cv::Mat MakeClutter(std::uint32_t seed, cv::Size size);

struct ViewParams {
    cv::Point2f centre{0.5f, 0.5f};  // of the page, as fractions of the frame
    float heightFraction = 0.5f;     // page height over frame height
    float rotationDegrees = 0.0f;    // in the image plane
    float tiltDegrees = 0.0f;        // about the page's horizontal axis (perspective)
    float panDegrees = 0.0f;         // about the page's vertical axis, after the tilt
    float blurSigma = 0.0f;
    float motionBlurPx = 0.0f;       // length of the streak a moving camera leaves
    float motionBlurDegrees = 0.0f;  // its direction in the frame
    int coveredQuarter = -1;         // 0-3: a hand over the page's quarter at that corner
    float gain = 1.0f;               // brightness factor
    float noise = 0.0f;              // standard deviation of pixel noise
};

// The page warped into the background (copied), a hand over it where asked, then blur, motion
// blur, gain and noise on the whole frame.
// *outline gets where the page's corners went.
cv::Mat RenderView(const cv::Mat& background, const cv::Mat& page, const ViewParams& view, Quad* outline = nullptr,
                   std::uint32_t noiseSeed = 0);

std::shared_ptr<engine::Texture> TextureFromRgb(const cv::Mat& rgb);
// An RGB copy of an RGBA or RGB texture; empty when it has no pixels.
cv::Mat RgbFromTexture(const engine::Texture& texture);

// A camera's view of a page as a hand-held phone sees it: the page at minHeight to 90% of the
// frame height near the middle, turned and tilted up to 40 degrees, with blur, a darker or
// brighter exposure and noise. The same for the same seed.
ViewParams RandomHandHeldView(cv::RNG& rng, float minHeight = 0.25f);

}  // namespace kestro::backends::tracking
