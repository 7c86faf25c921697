#pragma once

#include <chrono>
#include <functional>

namespace kestro::host {

// How a run's virtual time keeps to the wall clock between frames. With `realtime` every frame
// waits for its moment on the clock, as on a phone. Otherwise virtual time follows the clock
// only while the server holds an answer back on purpose (a scenario's delay_ms or
// never_answer), so a slow server looks slow; any other work the module waits for (transfers,
// decoding, probes, file writes) holds the next frame until it has ended, and no virtual time
// passes for it: a scripted action at T meets the same screen however loaded the machine is.
// Work that holds one frame longer than a few seconds is followed on the clock too.
class FramePace {
public:
    struct Work {
        std::function<bool()> heldOnPurpose;  // the server is holding an answer back
        std::function<bool()> outstanding;    // anything else the module waits for
    };
    FramePace(bool realtime, Work work);

    // After the frame that ended at virtual time `now`.
    void AfterFrame(double now);

private:
    using Clock = std::chrono::steady_clock;

    const bool realtime_;
    const Work work_;
    const Clock::time_point start_ = Clock::now();
    bool overdue_ = false;    // work held a frame too long: the clock runs until it ends
    bool following_ = false;  // following the clock since (followWall_, followVirtual_)
    Clock::time_point followWall_;
    double followVirtual_ = 0.0;
};

}  // namespace kestro::host
