/*
 * Checks the hand-over between a caller and the recognition worker: frames go in through Submit,
 * and results come back through TakeResult under the frame's number. Drain and WaitUntilReady make
 * the asynchronous work finish before each check, so the tests need no sleeps. The fixture
 * prepares one known target and two grey frames, with and without its picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "backends/tracking/recognition_worker.h"
#include "backends/tracking/synthetic_views.h"

namespace kestro::test {

namespace {

using namespace engine;

const cv::Size kFrame(320, 240);

cv::Mat Grey(const cv::Mat& rgb) {
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

class RecognitionWorkerTest : public ::testing::Test {
protected:
    RecognitionWorkerTest() {
        const cv::Mat page = MakeMarkerPicture(3);
        // Waiting here means that target 0 is ready before a test submits its first frame.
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

TEST_F(RecognitionWorkerTest, ResultsComeBackForTheNewestFrameHandedOver) {
    EXPECT_FALSE(worker.TakeResult()) << "nothing handed over, nothing back";
    // Numbers start at 1 and rise by one. The frames are cloned because copies of a cv::Mat share
    // their pixels.
    EXPECT_EQ(worker.Submit(withoutPage.clone()), 1u);
    EXPECT_EQ(worker.Submit(withoutPage.clone()), 2u);
    const std::uint64_t last = worker.Submit(withPage.clone());
    worker.Drain();
    auto result = worker.TakeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frame, last) << "an older frame never overtakes a newer one";
    // The two earlier frames do not show the page, so the sighting also confirms that the third
    // frame was examined.
    ASSERT_EQ(result->sightings.size(), 1u);
    EXPECT_EQ(result->sightings[0].target, 0);
    EXPECT_TRUE(result->error.empty());
    EXPECT_FALSE(worker.TakeResult()) << "each result is taken once";
}

TEST_F(RecognitionWorkerTest, ForgettingDropsResultsOfEarlierFramesAndChangesApplyInOrder) {
    worker.Submit(withPage.clone());
    // The worker may or may not have finished the frame by now; in both cases its result must be
    // gone.
    worker.Forget();
    worker.Drain();
    EXPECT_FALSE(worker.TakeResult()) << "a frame from before the cut is not reported";

    worker.RemoveTarget(0);
    worker.Submit(withPage.clone());
    worker.Drain();
    auto result = worker.TakeResult();
    // A frame without any sighting still produces a result, with an empty list.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->sightings.empty()) << "the removal took effect before the frame";

    // A texture without pixels is not rejected by the call itself. The failure is collected
    // afterwards as a pair of target number and reason.
    worker.AddTarget(1, std::make_shared<Texture>(), 0.2f);
    worker.WaitUntilReady();
    const auto failures = worker.TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], std::make_pair(1, std::string("the picture has no pixels")));
}

}  // namespace

}  // namespace kestro::test
