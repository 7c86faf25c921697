#pragma once

namespace kestro::platform {

struct FoundLostThresholds {
    int foundFrames = 3;  // consecutive frames seen before found
    int lostFrames = 5;   // consecutive frames missed before lost
};

// The thresholds from the deployment settings "tracking_found_frames" and
// "tracking_lost_frames"; a value that is not a whole number from 1 to 1000 keeps its default
// with a warning in the log.
FoundLostThresholds FoundLostThresholdsFromSettings();

// Hysteresis over one marker's per-frame sightings, so that content neither flickers on a
// missed frame nor stays when the page has gone.
class FoundLostFilter {
public:
    enum class Change { None, Found, Lost };

    explicit FoundLostFilter(FoundLostThresholds thresholds = {}) : thresholds_(thresholds) {}

    // One camera frame: whether the marker was seen in it.
    Change Observe(bool seen);
    bool found() const { return found_; }
    // Back to not found with no history (the found report was refused, the feed restarted).
    void Reset();

private:
    FoundLostThresholds thresholds_;
    bool found_ = false;
    int streak_ = 0;  // consecutive frames against the current state
};

}  // namespace kestro::platform
