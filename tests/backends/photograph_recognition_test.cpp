/*
 * Loads every marker photograph into one recognizer, then plays a synthetic clip of each
 * photograph through it and through a fresh found/lost filter, once for each viewing condition.
 * Target numbers are positions in the photograph list, which is how a sighting is tied back to the
 * page being shown. A second pass plays clips of photographs that were not loaded and expects no
 * sighting in any frame. The recognizer keeps state between frames, so it is told to forget before
 * each clip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/backends/tracking/synthetic_views.h"
#include "kestro/platform/tracking/found_lost_filter.h"
#include "support/photograph_pages.h"

namespace kestro::test {

namespace {

using backends::tracking::MakeClutter;
using backends::tracking::MarkerRecognizer;
using backends::tracking::Quad;
using backends::tracking::TextureFromRgb;
using backends::tracking::ViewParams;
using platform::FoundLostFilter;

const cv::Size kFrame(640, 480);
// The filter has to report Found within this many frames for a photograph to count.
constexpr int kClipFrames = 12;

// Compares corner i with corner i, so the right outline with its corners in a rotated order still
// gives a large error.
double CornerError(const Quad& a, const Quad& b) {
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, cv::norm(a[i] - b[i]));
    return worst;
}

struct Case {
    const char* name;
    ViewParams view;
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A covered value of -1 is passed by the cases without a hand over the page. A gain below 1 also
// raises the noise from 2 to 5, so the dim case is both darker and grainier.
ViewParams View(float tilt, float pan, int covered, float gain, float streak) {
    ViewParams view;
    view.heightFraction = 0.65f;
    view.noise = gain < 1.0f ? 5.0f : 2.0f;
    view.tiltDegrees = tilt;
    view.panDegrees = pan;
    view.coveredQuarter = covered;
    view.gain = gain;
    view.motionBlurPx = streak;
    view.motionBlurDegrees = 60.0f;
    return view;
}

// Real photographs held as printed pages, each in a short hand-held clip, under what a fan's
// phone meets: a page turned 60 degrees away about either axis, a hand over a quarter of it, a
// dim stand, a moving camera. Most must be found, where they lie, and photographs that were
// never loaded must never be.
class PhotographRecognitionTest : public ::testing::TestWithParam<Case> {};

TEST_P(PhotographRecognitionTest, MostPhotographsAreFoundWhereTheyLieAndOthersNever) {
    MarkerRecognizer recognizer;
    std::vector<cv::Mat> photographs;
    for (const auto& name : kMarkerPhotographs) photographs.push_back(LoadPhotograph(name));
    // The index given here is the number each sighting is compared with below.
    for (std::size_t i = 0; i < photographs.size(); ++i)
        recognizer.AddTarget(static_cast<int>(i), TextureFromRgb(photographs[i]), 0.2f);
    recognizer.WaitUntilReady();
    const ViewParams& view = GetParam().view;

    int found = 0;
    std::vector<std::string> missed;
    for (std::size_t shown = 0; shown < photographs.size(); ++shown) {
        std::vector<Quad> truth;
        // The seed changes with the photograph, so each one lies on its own background.
        const auto clip = HandHeldGreyClip(MakeClutter(300 + static_cast<std::uint32_t>(shown), kFrame),
                                           photographs[shown], view, kClipFrames, &truth);
        recognizer.Forget();
        FoundLostFilter filter;
        bool wasFound = false;
        for (int f = 0; f < kClipFrames; ++f) {
            bool seen = false;
            // With height fraction 0.65 and a 480 pixel frame, the worst corner may be off by 0.2
            // * 0.65 * 480 = 62.4 pixels.
            for (const auto& s : recognizer.Process(clip[f])) {
                EXPECT_EQ(s.target, static_cast<int>(shown)) << kMarkerPhotographs[shown] << " frame " << f;
                // A hidden corner may sit a little off; the page must not be drawn elsewhere.
                seen = seen || CornerError(s.outline, truth[f]) < 0.2 * view.heightFraction * kFrame.height;
            }
            // Once found, the filter is no longer fed, but the remaining frames still run so that
            // a wrong target in them fails the test.
            wasFound = wasFound || filter.Observe(seen) == FoundLostFilter::Change::Found;
        }
        found += wasFound;
        if (!wasFound) missed.push_back(kMarkerPhotographs[shown]);
    }
    EXPECT_GE(found, 6) << "found " << found << " of " << photographs.size()
                        << "; missed: " << ::testing::PrintToString(missed);

    for (const auto& name : kOtherPhotographs) {
        recognizer.Forget();
        // No filter here: a single sighting in a single frame is a failure.
        for (const auto& frame : HandHeldGreyClip(MakeClutter(700, kFrame), LoadPhotograph(name), view, kClipFrames))
            EXPECT_TRUE(recognizer.Process(frame).empty()) << name << " was never loaded";
    }
}

// The case names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(HardViews, PhotographRecognitionTest,
                         ::testing::Values(Case{"TiltedSixtyDegrees", View(60, 0, -1, 1, 0)},
                                           Case{"TurnedSixtyDegrees", View(0, -60, -1, 1, 0)},
                                           Case{"AQuarterUnderAHand", View(15, 0, 1, 1, 0)},
                                           Case{"DimStand", View(20, 0, -1, 0.2f, 0)},
                                           Case{"MovingCamera", View(15, 0, -1, 1, 20)}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace

}  // namespace kestro::test
