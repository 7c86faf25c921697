/*
 * Runs a table of resource and fault pairs through the host and judges each run by its event log
 * and the images it stored. AllCases makes the pairs, Build turns a pair into a scenario, RunIn
 * plays it in a temporary directory, and CheckEndState compares the outcome with what the pair
 * should lead to. The expectations are written once per resource and flip on whether the fault
 * still lets the flow work. The parameterized test then adds the checks that depend on the fault
 * and not on the resource.
 */
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// Each case takes a sample scenario, breaks one thing the module fetches, runs it through the
// host and checks what the module ends up showing and logging. A case with no fault runs the
// same checks the other way round, so a broken case cannot pass by never reaching its state.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

// None and Slow are the two values under which the flow must still work; CheckEndState treats the
// rest as failures. UntrustedCa applies to a whole scenario, the other faults to one path.
enum class Fault { None, Status404, Status500, CutOff, Garbage, NeverAnswer, Slow, UntrustedCa };

// The values index the table in Info, so both must keep the same order, and AllCases loops up to
// MarkerVideo, so that one has to stay last.
enum class Target {
    PortalConfig,
    PortalImage,
    PortalVideo,
    ProgramConfig,
    MarkersFeed,
    CheckpointsFeed,
    OnboardingFeed,
    ProfileFeed,
    MarkerPicture,
    MarkerVideo,
};

// Delay of the answer in milliseconds. The slow end times leave 1.0 s more than the normal ones,
// or 1.5 s for the two videos, so the delayed flow still has time to finish.
constexpr int kSlowMs = 500;

struct TargetInfo {
    const char* name;
    const char* scenario;
    // Also the key for finding the request and response in the log, and the ending by which a
    // stored image is recognised.
    const char* path;  // what the fault hits
    // A second or more past the working state: a transfer holds virtual time to the clock, so
    // a busy machine reaches the state later.
    double until;
    double slowUntil;  // room for the delay too: a video is fetched in several requests
    bool video;
};

// The table is a function-local static, so the returned reference stays valid for the rest of the
// program.
const TargetInfo& Info(Target target) {
    static const TargetInfo kTargets[] = {
        {"PortalConfig", "portal_tour.json", "/portal/config.json", 4.5, 5.5, false},
        {"PortalImage", "portal_tour.json", "/portal/images/headline.png", 4.5, 5.5, false},
        {"PortalVideo", "portal_tour.json", "/portal/video/portal_fire.mp4", 14.5, 16.0, true},
        {"ProgramConfig", "hunt.json", "/program/config.json", 6.5, 7.5, false},
        {"MarkersFeed", "hunt.json", "/program/feeds/markers.json", 6.5, 7.5, false},
        {"CheckpointsFeed", "hunt.json", "/program/feeds/checkpoints.json", 6.5, 7.5, false},
        {"OnboardingFeed", "hunt.json", "/program/feeds/onboarding.json", 6.5, 7.5, false},
        {"ProfileFeed", "hunt.json", "/program/profile.json", 6.5, 7.5, false},
        {"MarkerPicture", "hunt.json", "/program/markers/page2.jpg", 6.5, 7.5, false},
        {"MarkerVideo", "hunt.json", "/program/video/marker.mp4", 7.5, 9.0, true},
    };
    return kTargets[static_cast<int>(target)];
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::None: return "NoFault";
        case Fault::Status404: return "Status404";
        case Fault::Status500: return "Status500";
        case Fault::CutOff: return "CutOff";
        case Fault::Garbage: return "Garbage";
        case Fault::NeverAnswer: return "NeverAnswer";
        case Fault::Slow: return "Slow";
        case Fault::UntrustedCa: return "UntrustedCa";
    }
    // Reached only by a value outside the enum; with no default in the switch, a compiler can warn
    // about a new fault that has no name yet.
    return "?";
}

struct FaultCase {
    Target target;
    Fault fault;
};

// Ten targets with six faults give 60 cases; the two pairs of extra cases below bring them to 64.
std::vector<FaultCase> AllCases() {
    std::vector<FaultCase> cases;
    for (int t = 0; t <= static_cast<int>(Target::MarkerVideo); ++t) {
        const auto target = static_cast<Target>(t);
        for (Fault fault :
             {Fault::None, Fault::Status404, Fault::Status500, Fault::CutOff, Fault::NeverAnswer, Fault::Slow})
            cases.push_back({target, fault});
    }
    // The garbage fault is tried on pictures alone, because the log line expected for it is about
    // a body that is no PNG or JPEG.
    for (Target image : {Target::PortalImage, Target::MarkerPicture}) cases.push_back({image, Fault::Garbage});
    // An untrusted certificate affects the whole run and not one path, so one target from each of
    // the two scenarios is enough.
    for (Target config : {Target::PortalConfig, Target::ProgramConfig}) cases.push_back({config, Fault::UntrustedCa});
    return cases;
}

bool IsHunt(Target target) { return std::string(Info(target).scenario) == "hunt.json"; }

// Every slot found and lost once after the loading, slot 0 (the video) held to the end.
std::vector<host::ScenarioEvent> HuntMarkerEvents(double until) {
    // The times are staggered so that a slot is lost before the next is found: slot 1 is found at
    // 5.05 and lost at 5.1, slot 2 is found at 5.15 and lost at 5.2. Slot 0 stays found meanwhile,
    // so at most two are in view together.
    std::vector<host::ScenarioEvent> events;
    events.push_back({5.0, host::MarkerFound{0}});
    for (int slot = 1; slot < 5; ++slot) {
        events.push_back({4.95 + 0.1 * slot, host::MarkerFound{slot}});
        events.push_back({5.0 + 0.1 * slot, host::MarkerLost{slot}});
    }
    // Just inside the run: with an until of 6.5 the loss comes at 6.4. At or after the until it
    // might not be played.
    events.push_back({until - 0.1, host::MarkerLost{0}});
    return events;
}

// Starts from the sample, sets the end time, fits the events to it and then adds the fault. The
// end time has to come first, since both branches for the events use it.
host::Scenario Build(const FaultCase& c) {
    const TargetInfo& info = Info(c.target);
    host::Scenario s = LoadSample(info.scenario);
    s.until = c.fault == Fault::Slow ? info.slowUntil : info.until;
    // The hunt's own events are replaced as a whole. The portal tour keeps its own, less those
    // that would fall at or after the shortened end.
    if (IsHunt(c.target)) s.events = HuntMarkerEvents(s.until);
    else std::erase_if(s.events, [&](const host::ScenarioEvent& e) { return e.at >= s.until; });
    host::ServerRule rule;
    switch (c.fault) {
        // No rule is entered for this case or the next, so the server answers the path as the
        // sample has it.
        case Fault::None: return s;
        case Fault::UntrustedCa: s.untrustedCa = true; return s;
        case Fault::Status404: rule.status = 404; break;
        case Fault::Status500: rule.status = 500; break;
        case Fault::CutOff: rule.cutOff = true; break;
        case Fault::Garbage: rule.garbage = true; break;
        case Fault::NeverAnswer: rule.neverAnswer = true; break;
        case Fault::Slow: rule.delayMs = kSlowMs; break;
    }
    // Replaces a rule the sample may already have for this path; rules for other paths stay.
    s.server[info.path] = rule;
    return s;
}

// What the module logs for the fault, in its own words or the transport's.
std::string ErrorFragment(const FaultCase& c) {
    // An empty result means that no particular line is expected, and the test then skips its log
    // check. That holds for None, Slow and NeverAnswer.
    switch (c.fault) {
        case Fault::Status404: return "404 Not Found";
        case Fault::Status500: return "Server Error";
        case Fault::CutOff: return "transfer closed";
        case Fault::Garbage: return "not a PNG or JPEG picture";
        case Fault::UntrustedCa: return "certificate";
        default: return "";
    }
}

// Both fragments must be in the same line, in either order. Two separate searches would also
// accept a message about one image beside the path of another.
bool LoggedLine(const host::EventLog& log, const std::string& first, const std::string& second) {
    for (const auto& e : log.OfType("log")) {
        const std::string text = e["text"];
        if (text.find(first) != std::string::npos && text.find(second) != std::string::npos) return true;
    }
    return false;
}

// Gives the time of the first matching event. Event times are not negative, so -1 can stand for
// one that did not happen, and callers test for >= 0.
double VideoAt(const host::EventLog& log, const std::string& object, const std::string& state) {
    for (const auto& e : log.OfType("video"))
        if (e["object"] == object && e["state"] == state) return e["t"].get<double>();
    return -1.0;
}

// Paths of the images the cache stored, below headshots/ (address layout: scheme, host, path).
std::vector<std::string> StoredImages(const fs::path& data) {
    std::vector<std::string> stored;
    std::error_code ec;
    // With the error code passed in, a missing headshots folder gives an empty list and not an
    // exception. The generic form uses forward slashes, so the paths can be compared with URL
    // paths.
    for (fs::recursive_directory_iterator it(data / "headshots", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) stored.push_back(it->path().generic_string());
    return stored;
}

// Compares the ending, because the stored path starts with the data directory, scheme and host,
// which differ from run to run.
bool Stored(const std::vector<std::string>& stored, const std::string& path) {
    for (const auto& file : stored)
        if (file.ends_with(path)) return true;
    return false;
}

// The state each target ends in. Returns when the working flow reached its state (negative
// when that has no moment of its own), for the slow cases to compare with the answer.
double CheckEndState(const FaultCase& c, const host::RunResult& run, const fs::path& data) {
    const auto& log = run.events;
    // The checks below compare an observation with this flag, so a failing case must show that the
    // thing did not happen.
    const bool works = c.fault == Fault::None || c.fault == Fault::Slow;
    const std::string path = Info(c.target).path;
    switch (c.target) {
        case Target::PortalConfig: {
            const double hidden = HiddenAt(log, "LoadingScreen");
            EXPECT_EQ(hidden >= 0.0, works) << "the loading screen comes down only with a configuration";
            // The image addresses come from the configuration, so without one no image is even
            // asked for.
            EXPECT_EQ(CountRequestsUnder(log, "/portal/images/"), works ? 10 : 0);
            return hidden;
        }
        case Target::PortalImage: {
            const double hidden = HiddenAt(log, "LoadingScreen");
            const auto stored = StoredImages(data);
            // A body that is no picture is counted as failed; an unanswered or refused one is not.
            const bool counted = works || c.fault == Fault::Garbage;
            EXPECT_EQ(hidden >= 0.0, counted) << "the loading ends only when every image is counted";
            EXPECT_EQ(Logged(log, "Downloaded All Images"), counted);
            EXPECT_EQ(LoggedLine(log, "Downloading Image", path), works) << "the widget gets the picture";
            EXPECT_EQ(Stored(stored, path), works);
            // A fault on one of the ten images must not keep the other nine from the cache.
            EXPECT_EQ(stored.size(), works ? 10u : 9u) << "the other images are stored";
            return hidden;
        }
        case Target::PortalVideo:
        case Target::MarkerVideo: {
            const std::string player = c.target == Target::PortalVideo ? "PortalFire" : "VideoHolder";
            const double started = VideoAt(log, player, "started");
            // A clip is fetched whole before it plays: a cut-off transfer is a failed one.
            EXPECT_EQ(started >= 0.0, works) << "the video surface shows only a playing video";
            // A request that is never answered does not end within the run, so the player has no
            // error to report.
            EXPECT_EQ(VideoAt(log, player, "error") >= 0.0, !works && c.fault != Fault::NeverAnswer);
            return started;
        }
        case Target::ProgramConfig: {
            const double hidden = HiddenAt(log, "Loading");
            EXPECT_EQ(hidden >= 0.0, works) << "the hunt's loading panel comes down only with a configuration";
            // The configuration names the feeds and pictures, so a failed one must leave both
            // folders without requests.
            EXPECT_EQ(CountRequestsUnder(log, "/program/feeds/") > 0, works);
            EXPECT_EQ(CountRequestsUnder(log, "/program/markers/") > 0, works);
            return hidden;
        }
        case Target::MarkersFeed:
            // The five pictures are listed in the markers feed, so losing the feed means no
            // picture request and no slot that ends as done.
            EXPECT_EQ(CountRequestsUnder(log, "/program/markers/"), works ? 5 : 0);
            for (int slot = 0; slot < 5; ++slot)
                EXPECT_EQ(MarkerOutcome(log, "marker_found", slot) == "done", works) << "slot " << slot;
            EXPECT_GE(HiddenAt(log, "Loading"), 0.0) << "the onboarding does not wait for the markers";
            return -1.0;
        case Target::CheckpointsFeed:
            // Both log lines depend on this one feed, while the loading panel and the markers go
            // on without it.
            EXPECT_EQ(Logged(log, "checkpoints fetcher"), works);
            EXPECT_EQ(Logged(log, "player fetcher"), works);
            EXPECT_GE(HiddenAt(log, "Loading"), 0.0);
            EXPECT_EQ(CountRequestsUnder(log, "/program/markers/"), 5);
            return -1.0;
        case Target::OnboardingFeed: {
            const double hidden = HiddenAt(log, "Loading");
            EXPECT_EQ(hidden >= 0.0, works) << "without onboarding the loading panel stays";
            EXPECT_EQ(CountRequestsUnder(log, "/program/markers/"), 5);
            return hidden;
        }
        case Target::ProfileFeed:
            EXPECT_EQ(Logged(log, "user profile fetcher"), works);
            EXPECT_GE(HiddenAt(log, "Loading"), 0.0);
            EXPECT_EQ(CountRequestsUnder(log, "/program/markers/"), 5);
            return -1.0;
        case Target::MarkerPicture:
            // Slots count from zero, so page2.jpg is the picture of slot 1. The other four must
            // come out as done whatever the fault.
            EXPECT_EQ(MarkerOutcome(log, "marker_found", 1) == "done", works) << "the slot of the broken picture";
            for (int slot : {0, 2, 3, 4})
                EXPECT_EQ(MarkerOutcome(log, "marker_found", slot), "done") << "slot " << slot;
            return -1.0;
    }
    return -1.0;
}

// GoogleTest finds this by argument-dependent lookup and prints it for a failed case; without it
// the parameter would appear as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << Info(c.target).name << " " << FaultName(c.fault); }

class FaultTable : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, EndsInItsStateLogsWhatHappenedAndStopsAtItsUntil) {
    const FaultCase c = GetParam();
    const host::Scenario scenario = Build(c);
    // A fresh directory for each case, so images cached by an earlier case cannot hide the fault.
    kestro::test::TempDir out;
    const auto run = RunIn(scenario, out.path());
    ASSERT_TRUE(run.ok);
    const auto& log = run.events;

    EXPECT_FALSE(run.quit);
    // The small allowance covers rounding in the summed frame times.
    EXPECT_GE(run.endTime + 1e-6, scenario.until) << "the run ends by its until, not before";
    const double reached = CheckEndState(c, run, out.path() / "data");

    const std::string path = Info(c.target).path;
    const std::string fragment = ErrorFragment(c);
    if (!fragment.empty()) {
        EXPECT_TRUE(Logged(log, fragment)) << "expected a log line with \"" << fragment << "\"";
    }
    if (c.fault == Fault::UntrustedCa) {
        // The TLS handshake fails before an HTTP request is sent, so the server's log must stay
        // empty.
        EXPECT_TRUE(log.OfType("request").empty()) << "nothing reaches the server";
    }
    if (c.fault == Fault::NeverAnswer) {
        // The request must have arrived, or the missing answer would prove nothing.
        EXPECT_GE(FirstTime(log, "request", "path", path), 0.0);
        EXPECT_FALSE(Answered(log, path));
    }
    if (c.fault == Fault::Slow) {
        const double asked = FirstTime(log, "request", "path", path);
        const double answered = FirstTime(log, "response", "path", path);
        ASSERT_GE(asked, 0.0);
        // Also fails when there is no answer at all, since FirstTime is then negative and asked is
        // not.
        EXPECT_GT(answered, asked) << "the answer comes frames after the request";
        // Negative for targets whose check has no moment to report, such as the markers feed.
        if (reached >= 0.0) {
            EXPECT_GE(reached, answered) << "the flow goes on once the answer is in";
        }
    }
}

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) {
    return std::string(Info(info.param.target).name) + "_" + FaultName(info.param.fault);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, testing::ValuesIn(AllCases()), CaseName);

}  // namespace

}  // namespace kestro::test
