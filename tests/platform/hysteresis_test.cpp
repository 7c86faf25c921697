/*
 * Tests FoundLostFilter, which turns a noisy per-frame "seen" flag into found and lost changes,
 * and the reading of its two thresholds from the settings. A change needs an unbroken run of
 * sightings or misses as long as its threshold, so the tests feed short frame strings and compare
 * the change reported at each frame. The settings tests share the global Settings::Current(), and
 * their fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/tracking/found_lost_filter.h"

namespace kestro::test {

namespace {

using platform::FoundLostFilter;
using Change = FoundLostFilter::Change;

// Runs a sequence of frames ('x' seen, '.' missed) and writes what each frame changed: 'F'
// found, 'L' lost, '-' nothing.
std::string Changes(FoundLostFilter filter, const std::string& frames) {
    // The filter came in by value, so its counts start as the caller made them and the caller's
    // own filter is not advanced.
    std::string out;
    for (char frame : frames) {
        switch (filter.Observe(frame == 'x')) {
            case Change::Found: out += 'F'; break;
            case Change::Lost: out += 'L'; break;
            case Change::None: out += '-'; break;
        }
    }
    return out;
}

TEST(FoundLostFilterTest, FoundAfterConsecutiveSightingsLostAfterConsecutiveMisses) {
    struct Case {
        const char* name;
        platform::FoundLostThresholds thresholds;
        std::string frames;
        std::string changes;
    };
    // Both strings have one character per frame. In "xx.xx.xxx" with a found threshold of 3 the
    // run goes 1, 2, 0, 1, 2, 0, 1, 2, 3, so the F stands at the ninth frame.
    const Case cases[] = {
        {"found on the third sighting", {3, 5}, "xxxxx", "--F--"},
        {"a miss restarts the count", {3, 5}, "xx.xx.xxx", "--------F"},
        {"lost on the fifth miss", {3, 5}, "xxx.....", "--F----L"},
        {"a sighting among misses keeps it", {3, 5}, "xxx....x....x", "--F----------"},
        {"found again after lost", {3, 5}, "xxx.....xxx", "--F----L--F"},
        {"never seen, never reported", {3, 5}, "........", "--------"},
        {"thresholds of one follow every frame", {1, 1}, "x.x", "FLF"},
        {"misses while not found count for nothing", {2, 2}, "....xx..", "-----F-L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Changes(FoundLostFilter(c.thresholds), c.frames), c.changes);
    }
}

TEST(FoundLostFilterTest, ResetForgetsStateAndHistory) {
    FoundLostFilter filter({2, 2});
    filter.Observe(true);
    filter.Observe(true);
    ASSERT_TRUE(filter.found());
    filter.Reset();
    EXPECT_FALSE(filter.found());
    // If Reset cleared only the found state and kept the run of two, this sighting would report
    // Found at once.
    EXPECT_EQ(filter.Observe(true), Change::None) << "the count starts again from nothing";
    EXPECT_EQ(filter.Observe(true), Change::Found);
}

class ThresholdSettingsTest : public ::testing::Test {
protected:
    // The settings outlive the test, so values set here would otherwise reach later tests; a
    // destructor runs even after a failed ASSERT.
    ~ThresholdSettingsTest() override { engine::Settings::Current().Clear(); }
    engine::LogCapture log;
};

TEST_F(ThresholdSettingsTest, ComeFromTheSettingsWithDefaultsForAbsentValues) {
    engine::Settings::Current().Clear();
    auto thresholds = platform::FoundLostThresholdsFromSettings();
    EXPECT_EQ(thresholds.foundFrames, 3);
    EXPECT_EQ(thresholds.lostFrames, 5);

    engine::Settings::Current().Set(engine::setting::kTrackingFoundFrames, "2");
    engine::Settings::Current().Set(engine::setting::kTrackingLostFrames, "12");
    thresholds = platform::FoundLostThresholdsFromSettings();
    EXPECT_EQ(thresholds.foundFrames, 2);
    EXPECT_EQ(thresholds.lostFrames, 12);
    // Neither absent nor usable values cause a warning.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ThresholdSettingsTest, UnusableValuesKeepTheDefaultWithAWarning) {
    // The range is 1 to 1000, so "0" and "1001" lie just outside it. "3 frames" and "2.5" begin
    // with a usable number and show that the whole text has to be one.
    for (const std::string value : {"0", "-1", "abc", "3 frames", "", "1001", "2.5"}) {
        SCOPED_TRACE(value);
        // Cleared each round, so the comparison below proves exactly one warning per value.
        log.Clear();
        engine::Settings::Current().Set(engine::setting::kTrackingLostFrames, value);
        EXPECT_EQ(platform::FoundLostThresholdsFromSettings().lostFrames, 5);
        EXPECT_EQ(
            log.Texts(),
            (std::vector<std::string>{"Setting tracking_lost_frames must be a whole number of frames from 1 to 1000, "
                                      "not \"" +
                                      value + "\"; using 5."}));
    }
}

}  // namespace

}  // namespace kestro::test
