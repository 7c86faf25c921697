/*
 * Supplies photographs and difficult viewing conditions for tracking tests. HardViews lists 18
 * settings, and HandHeldGreyClip renders a page under one of them as a grey clip whose sway
 * depends only on the frame number.
 */
#include "support/photograph_pages.h"

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "kestro/backends/graphics/png_jpeg_codec.h"

namespace kestro::test {

cv::Mat LoadPhotograph(const std::string& name) {
    const std::string path = std::string(KESTRO_SOURCE_DIR) + "/.cache/photographs/" + name;
    std::string error;
    const auto texture = backends::graphics::LoadImageFile(path, &error);
    if (!texture) {
        // ADD_FAILURE marks the test failed but does not stop it, so callers still receive the
        // empty picture.
        ADD_FAILURE() << path << ": " << error << " (scripts/fetch-photographs unpacks the photographs)";
        return {};
    }
    return backends::tracking::RgbFromTexture(*texture);
}

std::vector<HardView> HardViews() {
    std::vector<HardView> views;
    // Each call returns a fresh copy, so one view's overrides do not leak into the next.
    const auto base = [] {
        backends::tracking::ViewParams view;
        view.heightFraction = 0.6f;
        view.noise = 2.0f;
        return view;
    };
    for (float angle : {60.0f, -60.0f, 70.0f, -70.0f}) {
        // Pointers to members let one loop body set either axis: four angles on two axes give
        // eight steep views.
        for (float backends::tracking::ViewParams::*axis :
             {&backends::tracking::ViewParams::tiltDegrees, &backends::tracking::ViewParams::panDegrees}) {
            auto steep = base();
            steep.*axis = angle;
            steep.heightFraction = 0.7f;
            views.push_back({"steep", steep});
        }
    }
    for (int quarter = 0; quarter < 4; ++quarter) {
        auto covered = base();
        covered.coveredQuarter = quarter;
        covered.tiltDegrees = 15.0f;
        covered.rotationDegrees = 10.0f;
        views.push_back({"covered", covered});
    }
    for (float gain : {0.3f, 0.2f}) {
        auto dark = base();
        dark.gain = gain;
        // The darker views also carry more noise, 5 instead of the base 2.
        dark.noise = 5.0f;
        dark.tiltDegrees = 20.0f;
        views.push_back({"dark", dark});
    }
    for (float streak : {12.0f, 20.0f}) {
        for (float direction : {0.0f, 60.0f}) {
            auto moving = base();
            moving.motionBlurPx = streak;
            moving.motionBlurDegrees = direction;
            moving.tiltDegrees = 15.0f;
            views.push_back({"moving", moving});
        }
    }
    return views;
}

std::vector<cv::Mat> HandHeldGreyClip(const cv::Mat& background, const cv::Mat& page,
                                      const backends::tracking::ViewParams& view, int frames,
                                      std::vector<backends::tracking::Quad>* outlines) {
    std::vector<cv::Mat> clip;
    for (int f = 0; f < frames; ++f) {
        // Starts from the given view every time, so the sway is an offset around it and does not
        // build up. Frame 0 has no added rotation and a centre moved by 0.015 in y alone; later
        // frames stay within 2 degrees.
        backends::tracking::ViewParams now = view;
        now.centre = {view.centre.x + 0.015f * std::sin(f * 0.7f), view.centre.y + 0.015f * std::cos(f * 0.5f)};
        now.rotationDegrees = view.rotationDegrees + 2.0f * std::sin(f * 0.3f);
        backends::tracking::Quad outline;
        // Declared inside the loop because copying a cv::Mat shares its pixels. With one Mat
        // reused for all frames, cvtColor would write into the same buffer and the whole clip
        // would show the last frame.
        cv::Mat grey;
        cv::cvtColor(backends::tracking::RenderView(background, page, now, &outline, static_cast<std::uint32_t>(f)),
                     grey, cv::COLOR_RGB2GRAY);
        clip.push_back(grey);
        // Appended without clearing, so outlines line up with frames by index only if the vector
        // starts empty.
        if (outlines) outlines->push_back(outline);
    }
    return clip;
}

}  // namespace kestro::test
