#include "host/frame_pace.h"

#include <thread>

namespace kestro::host {
namespace {

// Past this a frame stops waiting and virtual time follows the clock until the work ends: a
// server that no rule delays but that never answers must not hold the run forever.
constexpr auto kLongestHold = std::chrono::seconds(10);

}  // namespace

FramePace::FramePace(bool realtime, Work work) : realtime_(realtime), work_(std::move(work)) {}

void FramePace::AfterFrame(double now) {
    if (realtime_) {
        std::this_thread::sleep_until(start_ + std::chrono::duration<double>(now));
        return;
    }
    const auto holdStart = Clock::now();
    for (;;) {
        const bool outstanding = work_.outstanding();
        if (!outstanding) overdue_ = false;
        else if (Clock::now() - holdStart > kLongestHold) overdue_ = true;
        if (overdue_ || work_.heldOnPurpose()) {
            if (!following_) {
                following_ = true;
                followWall_ = Clock::now();
                followVirtual_ = now;
            }
            std::this_thread::sleep_until(followWall_ + std::chrono::duration<double>(now - followVirtual_));
            return;
        }
        following_ = false;
        if (!outstanding) return;
        // Transfers and workers end on their own threads; the frame loop only looks in on them.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace kestro::host
