/*
 * Exercises the worker that recognizes markers away from the calling thread: frames and target
 * changes are handed over, and results and failures are collected later. The tests call Drain or
 * WaitUntilReady before collecting, which makes the outcome independent of thread timing. The
 * fixture prepares one loaded target and two grey frames, one showing its page and one showing
 * only clutter. The last test runs in a child process where the worker cannot start its thread.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kestro/backends/tracking/recognition_worker.h"
#include "kestro/backends/tracking/synthetic_views.h"
#include "kestro/platform/engine/log.h"
#include "support/address_space_limit.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::tracking::MakeClutter;
using backends::tracking::MakeMarkerPicture;
using backends::tracking::RecognitionWorker;
using backends::tracking::RenderView;
using backends::tracking::TextureFromRgb;
using backends::tracking::ViewParams;

const cv::Size kFrame(320, 240);

cv::Mat Grey(const cv::Mat& rgb) {
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

class RecognitionWorkerTest : public ::testing::Test {
protected:
    // Waiting here means that target 0 is ready before a test submits its first frame.
    RecognitionWorkerTest() {
        const cv::Mat page = MakeMarkerPicture(3);
        worker.AddTarget(0, TextureFromRgb(page), 0.2f);
        worker.WaitUntilReady();
        ViewParams view;
        view.heightFraction = 0.6f;
        withPage = Grey(RenderView(MakeClutter(5, kFrame), page, view));
        withoutPage = Grey(MakeClutter(6, kFrame));
    }

    RecognitionWorker worker;
    cv::Mat withPage;
    cv::Mat withoutPage;
};

// Frames are numbered from 1 in the order submitted, so the third one is the newest. Only that
// frame shows the page, so the single sighting also proves that the result was computed from it
// and not merely labelled with its number.
TEST_F(RecognitionWorkerTest, ResultsComeBackForTheNewestFrameHandedOver) {
    EXPECT_FALSE(worker.TakeResult()) << "nothing handed over, nothing back";
    EXPECT_EQ(worker.Submit(withoutPage.clone()), 1u);
    EXPECT_EQ(worker.Submit(withoutPage.clone()), 2u);
    const std::uint64_t last = worker.Submit(withPage.clone());
    worker.Drain();
    auto result = worker.TakeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frame, last) << "an older frame never overtakes a newer one";
    ASSERT_EQ(result->sightings.size(), 1u);
    EXPECT_EQ(result->sightings[0].target, 0);
    EXPECT_TRUE(result->error.empty());
    EXPECT_FALSE(worker.TakeResult()) << "each result is taken once";
}

// Forget comes after Submit and before Drain, so the frame's result must be dropped whether or not
// the worker had already finished it.
TEST_F(RecognitionWorkerTest, ForgettingDropsResultsOfEarlierFramesAndChangesApplyInOrder) {
    worker.Submit(withPage.clone());
    worker.Forget();
    worker.Drain();
    EXPECT_FALSE(worker.TakeResult()) << "a frame from before the cut is not reported";

    // The same picture gave a sighting while target 0 was loaded, so an empty list here comes from
    // the removal.
    worker.RemoveTarget(0);
    worker.Submit(withPage.clone());
    worker.Drain();
    auto result = worker.TakeResult();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->sightings.empty()) << "the removal took effect before the frame";

    // A default-made texture has no pixels. The target fails with a reason, reported through
    // TakeFailures under its own number, and the wait still returns.
    worker.AddTarget(1, std::make_shared<Texture>(), 0.2f);
    worker.WaitUntilReady();
    const auto failures = worker.TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], std::make_pair(1, std::string("the picture has no pixels")));
}

// Without room for its thread, every frame and target fails at once with the reason, and
// waiting for the worker returns instead of waiting for a thread that never ran.
TEST(RecognitionWorkerWithoutAThread, FailsEveryJobAndNeverHoldsAWait) {
    if (!AddressSpaceLimitsWork()) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    // In this style the child process runs the test binary afresh up to the death test instead of
    // continuing from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the address space limit does not touch the other tests.
    // If a wait hangs, the alarm kills the child after 30 seconds and the exit code check fails.
    // Leaving through _exit skips the destructors. The text written to stderr is matched with the
    // pattern below, where "1 (1)" shows that a refused frame still gets its number and a result
    // carrying it.
    EXPECT_EXIT(
        {
            ::alarm(30);
            engine::LogCapture log;
            const cv::Mat frame(48, 64, CV_8UC1, cv::Scalar(0));
            LimitAddressSpaceToCurrentUse(1u << 20);
            backends::tracking::RecognitionWorker worker;
            worker.AddTarget(7, std::make_shared<engine::Texture>(4, 4), 0.2f);
            const auto number = worker.Submit(frame.clone());
            worker.WaitUntilReady();
            const auto result = worker.TakeResult();
            const auto failures = worker.TakeFailures();
            std::cerr << "frame: " << (result ? result->frame : 0) << " (" << number
                      << ")\nerror: " << (result ? result->error : "none") << "\ntarget: "
                      << (failures.empty() ? "none" : std::to_string(failures[0].first) + " " + failures[0].second)
                      << "\n";
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0),
        "frame: 1 \\(1\\)\nerror: Marker recognition: cannot start a thread \\(Resource temporarily unavailable\\)\n"
        "target: 7 Marker recognition: cannot start a thread \\(Resource temporarily unavailable\\)\n");
}

}  // namespace

}  // namespace kestro::test
