/*
 * Turns per-frame sightings of a marker into Found and Lost changes, using frame counts taken from
 * the settings. Observe counts consecutive frames that contradict the current state and flips it
 * when the count reaches that state's threshold.
 */
#include "kestro/platform/tracking/found_lost_filter.h"

#include <charconv>
#include <string>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"

namespace kestro::platform {
namespace {

constexpr int kMaxFrames = 1000;

int FramesSetting(const char* name, int fallback) {
    const auto text = engine::Settings::Current().Get(name);
    if (!text) return fallback;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    // ptr == end refuses trailing text such as "5x"; empty text fails in from_chars itself.
    if (ec == std::errc() && ptr == end && value >= 1 && value <= kMaxFrames) return value;
    engine::LogWarning(std::string("Setting ") + name + " must be a whole number of frames from 1 to " +
                       std::to_string(kMaxFrames) + ", not \"" + *text + "\"; using " + std::to_string(fallback) + ".");
    return fallback;
}

}  // namespace

FoundLostThresholds FoundLostThresholdsFromSettings() {
    const FoundLostThresholds defaults;
    return {FramesSetting(engine::setting::kTrackingFoundFrames, defaults.foundFrames),
            FramesSetting(engine::setting::kTrackingLostFrames, defaults.lostFrames)};
}

FoundLostFilter::Change FoundLostFilter::Observe(bool seen) {
    if (seen == found_) {
        // One agreeing frame wipes the count. With foundFrames 3, the sequence seen, seen, missed,
        // seen, seen, seen reports Found only on the sixth frame.
        streak_ = 0;
        return Change::None;
    }
    ++streak_;
    if (streak_ < (found_ ? thresholds_.lostFrames : thresholds_.foundFrames)) return Change::None;
    found_ = seen;
    streak_ = 0;
    return found_ ? Change::Found : Change::Lost;
}

void FoundLostFilter::Reset() {
    found_ = false;
    streak_ = 0;
}

}  // namespace kestro::platform
