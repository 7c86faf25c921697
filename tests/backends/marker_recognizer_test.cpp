#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/backends/tracking/synthetic_views.h"
#include "kestro/platform/tracking/found_lost_filter.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::tracking::MakeClutter;
using backends::tracking::MakeMarkerPicture;
using backends::tracking::MarkerRecognizer;
using backends::tracking::Quad;
using backends::tracking::RandomHandHeldView;
using backends::tracking::RenderView;
using backends::tracking::TextureFromRgb;
using backends::tracking::ViewParams;
using platform::FoundLostFilter;

const cv::Size kFrame(640, 480);
constexpr int kMarkers = 10;
constexpr float kWidthMetres = 0.2f;

cv::Mat Grey(const cv::Mat& rgb) {
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

double CornerError(const Quad& a, const Quad& b) {
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, cv::norm(a[i] - b[i]));
    return worst;
}

// Ten synthetic program pages loaded as targets 0 to 9.
class MarkerRecognizerTest : public ::testing::Test {
protected:
    MarkerRecognizerTest() {
        for (int i = 0; i < kMarkers; ++i) {
            pages.push_back(MakeMarkerPicture(static_cast<std::uint32_t>(i)));
            recognizer.AddTarget(i, TextureFromRgb(pages.back()), kWidthMetres);
        }
        recognizer.WaitUntilReady();
    }

    std::vector<cv::Mat> pages;
    MarkerRecognizer recognizer;
};

// Single frames, each seen afresh. Over 300 such views the recogniser found 99% of pages that
// fill 30 to 90% of the frame height (all sizes from 20%: 89%, the misses all below 30%), with
// no sighting in 150 empty cluttered frames and none in 300 frames showing pages that were not
// loaded. The thresholds leave room for a few unlucky views in this smaller set, and any false
// sighting fails.
TEST_F(MarkerRecognizerTest, DetectsPagesInClutterAndNothingElse) {
    cv::RNG rng(2024);
    constexpr int kViews = 40;
    int correct = 0;
    int wrong = 0;
    for (int v = 0; v < kViews; ++v) {
        recognizer.Forget();
        const ViewParams view = RandomHandHeldView(rng, 0.3f);
        const int shown = v % kMarkers;
        Quad truth;
        const cv::Mat frame = RenderView(MakeClutter(1000 + v, kFrame), pages[shown], view, &truth, v);
        for (const auto& sighting : recognizer.Process(Grey(frame))) {
            // Right page, outline within a tenth of its height.
            const bool right = sighting.target == shown &&
                               CornerError(sighting.outline, truth) < 0.1 * view.heightFraction * kFrame.height;
            ++(right ? correct : wrong);
        }
    }
    EXPECT_GE(correct, kViews * 9 / 10);
    EXPECT_EQ(wrong, 0);

    int falseSightings = 0;
    for (int v = 0; v < 10; ++v) {
        recognizer.Forget();
        falseSightings += static_cast<int>(recognizer.Process(Grey(MakeClutter(5000 + v, kFrame))).size());
        ViewParams view;
        view.heightFraction = rng.uniform(0.4f, 0.9f);
        view.rotationDegrees = rng.uniform(-30.0f, 30.0f);
        const cv::Mat lookAlike = MakeMarkerPicture(static_cast<std::uint32_t>(100 + v));  // a page not loaded
        recognizer.Forget();
        falseSightings += static_cast<int>(
            recognizer.Process(Grey(RenderView(MakeClutter(7000 + v, kFrame), lookAlike, view))).size());
    }
    EXPECT_EQ(falseSightings, 0);
}

TEST_F(MarkerRecognizerTest, PoseOfAFrontalPageIsInFrontOfTheCamera) {
    ViewParams view;
    view.heightFraction = 0.5f;
    const auto sightings = recognizer.Process(Grey(RenderView(MakeClutter(1, kFrame), pages[3], view)));
    ASSERT_EQ(sightings.size(), 1u);
    const glm::mat4& pose = sightings[0].pose;
    // A page 0.2 m wide (0.267 m high) filling half of a 60-degree view is 0.462 m away.
    const double focal = 0.5 * kFrame.height / std::tan(CV_PI / 6.0);
    const double distance = focal * kWidthMetres * 640.0 / 480.0 / (0.5 * kFrame.height);
    EXPECT_NEAR(pose[3][2], distance, 0.03 * distance);
    EXPECT_NEAR(pose[3][0], 0.0, 0.01);
    EXPECT_NEAR(pose[3][1], 0.0, 0.01);
    // Facing the camera upright: the page's axes are the camera's.
    EXPECT_NEAR(pose[0][0], 1.0, 0.05);
    EXPECT_NEAR(pose[1][1], 1.0, 0.05);
    EXPECT_NEAR(pose[2][2], 1.0, 0.05);

    // Turned 30 degrees clockwise on screen, which is about the camera's forward axis.
    view.rotationDegrees = 30.0f;
    recognizer.Forget();
    const auto turned = recognizer.Process(Grey(RenderView(MakeClutter(1, kFrame), pages[3], view)));
    ASSERT_EQ(turned.size(), 1u);
    const glm::vec3 right(turned[0].pose[0]);
    EXPECT_NEAR(std::atan2(-right.y, right.x) * 180.0 / CV_PI, 30.0, 2.0);
}

// A page slides in from the left, stays while the camera wobbles, and slides out to the right.
TEST_F(MarkerRecognizerTest, APageThatEntersStaysAndLeavesIsFoundOnceAndLostOnce) {
    const cv::Mat background = MakeClutter(42, kFrame);
    FoundLostFilter filter({3, 5});
    std::vector<std::string> changes;
    int detectionFrames = 0;
    int seenWhileInside = 0;
    int insideFrames = 0;
    constexpr int kFrames = 70;
    for (int f = 0; f < kFrames; ++f) {
        ViewParams view;
        view.heightFraction = 0.55f;
        // Off the frame until 10, in view 15 to 50, gone from 58.
        const float x = f < 15 ? -0.4f + 0.06f * f : (f < 50 ? 0.5f : 0.5f + 0.09f * (f - 50));
        view.centre = {x + 0.01f * std::sin(f * 0.7f), 0.5f + 0.01f * std::cos(f * 0.5f)};
        view.rotationDegrees = 5.0f * std::sin(f * 0.2f);
        view.noise = 2.0f;
        const auto sightings = recognizer.Process(Grey(RenderView(background, pages[7], view, nullptr, f)));
        const bool seen = std::any_of(sightings.begin(), sightings.end(), [](const auto& s) { return s.target == 7; });
        EXPECT_TRUE(std::all_of(sightings.begin(), sightings.end(), [](const auto& s) { return s.target == 7; }));
        if (recognizer.lastFrameDetected()) ++detectionFrames;
        if (f >= 15 && f < 50) {
            ++insideFrames;
            seenWhileInside += seen;
        }
        switch (filter.Observe(seen)) {
            case FoundLostFilter::Change::Found: changes.push_back("found at " + std::to_string(f)); break;
            case FoundLostFilter::Change::Lost: changes.push_back("lost at " + std::to_string(f)); break;
            case FoundLostFilter::Change::None: break;
        }
    }
    ASSERT_EQ(changes.size(), 2u) << ::testing::PrintToString(changes);
    EXPECT_EQ(changes[0].rfind("found at ", 0), 0u);
    EXPECT_EQ(changes[1].rfind("lost at ", 0), 0u);
    EXPECT_EQ(seenWhileInside, insideFrames) << "no dropout while the whole page is in view";
    // While the page is tracked, detection runs on every fifth frame only.
    EXPECT_LT(detectionFrames, kFrames - 20);
}

TEST_F(MarkerRecognizerTest, RemovedAndUnreadableTargetsAreNeverSeen) {
    ViewParams view;
    const cv::Mat frame = Grey(RenderView(MakeClutter(3, kFrame), pages[2], view));
    recognizer.RemoveTarget(2);
    EXPECT_FALSE(recognizer.HasTarget(2));
    EXPECT_TRUE(recognizer.Process(frame).empty());

    recognizer.AddTarget(20, std::make_shared<Texture>(), kWidthMetres);
    recognizer.AddTarget(21, nullptr, kWidthMetres);
    recognizer.WaitUntilReady();
    const auto failures = recognizer.TakeFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], std::make_pair(20, std::string("the picture has no pixels")));
    EXPECT_EQ(failures[1], std::make_pair(21, std::string("the target has no picture")));
    EXPECT_TRUE(recognizer.TakeFailures().empty()) << "each failure is told once";

    recognizer.AddTarget(2, TextureFromRgb(pages[2]), kWidthMetres);
    recognizer.WaitUntilReady();
    recognizer.Forget();
    const auto again = recognizer.Process(frame);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].target, 2);
}

}  // namespace

// The middle of page 4 enlarged to a page of its own, like a program whose pages zoom into one
// picture: wherever one of the two is shown, the other matches the same region of the frame too.
TEST_F(MarkerRecognizerTest, OneRegionOfTheFrameIsReportedAsOnePage) {
    cv::Mat zoomed;
    cv::resize(pages[4](cv::Rect(72, 96, 336, 448)), zoomed, pages[4].size(), 0, 0, cv::INTER_LINEAR);
    recognizer.AddTarget(10, TextureFromRgb(zoomed), kWidthMetres);
    recognizer.WaitUntilReady();
    const cv::Mat table = MakeClutter(11, kFrame);
    ViewParams left;
    left.heightFraction = 0.6f;
    left.centre = {0.27f, 0.5f};
    ViewParams right = left;
    right.centre.x = 0.73f;
    ViewParams middle;
    middle.heightFraction = 0.7f;
    middle.tiltDegrees = 10.0f;
    struct Case {
        const char* name;
        cv::Mat frame;
        std::vector<int> seen;
    };
    const Case cases[] = {
        {"the whole page", RenderView(table, pages[4], middle), {4}},
        {"its enlarged middle", RenderView(table, zoomed, middle), {10}},
        {"two pages side by side", RenderView(RenderView(table, pages[1], left), pages[6], right), {1, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recognizer.Forget();
        // The first frame is detected, the following ones are tracked.
        for (int f = 0; f < 3; ++f) {
            std::vector<int> seen;
            for (const auto& s : recognizer.Process(Grey(c.frame))) seen.push_back(s.target);
            EXPECT_EQ(seen, c.seen) << "frame " << f;
        }
    }
}

}  // namespace kestro::test
