#include "host/frame_pace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestro::test {
namespace {

// Work that ends only once the pace has looked at it a few times: the frame must have waited.
TEST(FramePace, AFrameWaitsUntilTheModulesWorkHasEnded) {
    std::atomic<int> looks{0};
    std::atomic<bool> ended{false};
    host::FramePace pace(false, {[] { return false; },
                                 [&] {
                                     ++looks;
                                     return !ended.load();
                                 }});
    std::thread work([&] {
        while (looks < 3) std::this_thread::yield();
        ended = true;
    });
    pace.AfterFrame(1.0 / 30.0);
    EXPECT_TRUE(ended);
    work.join();
}

// An answer held back on purpose lets the frames go on with the clock, even though the
// transfer it belongs to is outstanding all along.
TEST(FramePace, AnAnswerHeldOnPurposeLetsTheFramesFollowTheClock) {
    int looksAtHeld = 0;
    host::FramePace pace(false, {[&] { return ++looksAtHeld > 0; }, [] { return true; }});
    for (int frame = 1; frame <= 3; ++frame) pace.AfterFrame(frame / 30.0);
    EXPECT_EQ(looksAtHeld, 3);
}

}  // namespace
}  // namespace kestro::test
