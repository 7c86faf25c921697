/*
 * Runs whole sample scenarios inside the test process and judges them by the event log and the
 * files they leave. RunFile loads and runs a scenario; the small search helpers then turn the log
 * into positions and counts. A position is an index into the log's entries, so the order of two
 * events is checked by comparing indices, and -1 means no match. Some tests change a loaded
 * scenario before running it, to shorten it or add presses.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/frame_timing.h"
#include "host/scenario.h"
#include "host/session.h"
#include "kestro/platform/engine/worker_pool.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using nlohmann::json;

std::filesystem::path Source(const std::string& relative) {
    return std::filesystem::path(KESTRO_SOURCE_DIR) / relative;
}

// Failures are recorded as test failures but do not stop the caller. Passing the same data
// directory and port to two calls lets the second run start from what the first one stored.
host::RunResult RunFile(const std::string& scenarioFile, const std::filesystem::path& out,
                        const std::filesystem::path& data = {}, int port = 0) {
    std::string error;
    auto scenario = host::LoadScenario(Source(scenarioFile), &error);
    EXPECT_TRUE(scenario) << error;
    // EXPECT_TRUE does not end the function, so this guards the dereference below.
    if (!scenario) return {};
    host::RunOptions options;
    options.outDir = out;
    options.dataDir = data;
    options.port = port;
    auto result = host::RunScenario(*scenario, options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

// Index of the first event matching type and the given field value, or -1.
int Find(const host::EventLog& log, const std::string& type, const std::string& field = "",
         const std::string& value = "") {
    const auto& entries = log.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e["type"] != type) continue;
        // With no field given, the first event of the type matches. The checks run in this order
        // because reading a missing key or converting a non-string would be an error; a numeric
        // field such as a status of 500 therefore never matches.
        if (field.empty() || (e.contains(field) && e[field].is_string() && e[field].get<std::string>() == value))
            return static_cast<int>(i);
    }
    return -1;
}

// Counts requests, not distinct paths, so fetching the same file twice adds two.
int CountRequestsUnder(const host::EventLog& log, const std::string& prefix) {
    int n = 0;
    for (const auto& e : log.OfType("request"))
        if (e["path"].get<std::string>().starts_with(prefix)) ++n;
    return n;
}

// A file that cannot be opened gives an empty string, which the callers' content checks then
// judge.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first log entry that gives the screen an alpha above 0.5. Exactly 0.5 counts as
// neither shown nor hidden, and later changes of the same screen are not looked at.
int ScreenShown(const host::EventLog& log, const std::string& name) {
    const auto& entries = log.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]["type"] == "screen" && entries[i]["name"] == name && entries[i]["alpha"].get<double>() > 0.5)
            return static_cast<int>(i);
    return -1;
}

// The counterpart for an alpha below 0.5. A screen that was never logged also gives -1, so that
// result alone does not prove the screen was visible.
int ScreenHidden(const host::EventLog& log, const std::string& name) {
    const auto& entries = log.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]["type"] == "screen" && entries[i]["name"] == name && entries[i]["alpha"].get<double>() < 0.5)
            return static_cast<int>(i);
    return -1;
}

TEST(HostScenarios, PortalTourRunsThePhasesInOrderAndASecondRunUsesTheDiskCache) {
    kestro::test::TempDir out;
    const auto data = out.path() / "kept-data";
    // One port for both runs keeps the server's address the same, so the second run asks for the
    // same addresses as the first.
    const int port = scenario_runs::PortOfItsOwn();
    const auto first = RunFile("scenarios/portal_tour.json", out.path() / "first", data, port);
    const auto& log = first.events;

    EXPECT_TRUE(first.quit);
    const int loadingHidden = ScreenHidden(log, "LoadingScreen");
    const int hint = ScreenShown(log, "HintScreen");
    const int generate = ScreenShown(log, "GeneratePortal");
    const int capture = ScreenShown(log, "CaptureSection");
    const int share = ScreenShown(log, "ShareScreen");
    // This one check covers the whole chain: each later index must be greater than the one before,
    // so none of them can be -1.
    ASSERT_GE(loadingHidden, 0);
    EXPECT_LT(loadingHidden, hint);
    EXPECT_LT(hint, generate);
    EXPECT_LT(generate, capture);
    EXPECT_LT(capture, share);
    EXPECT_GE(ScreenShown(log, "HotspotPanel"), 0);

    EXPECT_GE(Find(log, "request", "path", "/portal/config.json"), 0);
    // Since repeats are counted too, an image fetched twice would make this 11.
    EXPECT_EQ(CountRequestsUnder(log, "/portal/images/"), 10) << "every distinct image once";
    EXPECT_GE(Find(log, "host", "method", "getIntentForTrackCustomWithResource"), 0) << "the video hotspot reports";
    EXPECT_GE(Find(log, "host", "method", "quitKestroActivity"), 0);
    EXPECT_GE(Find(log, "gallery", "album", "Augmented Reality"), 0);
    const int shared = Find(log, "share");
    // Must hold before the index is used, as -1 is no valid entry.
    ASSERT_GE(shared, 0);
    const std::string name = log.entries()[shared]["file"];
    EXPECT_TRUE(name.starts_with("Image_") && name.ends_with(".png")) << name;
    EXPECT_EQ(log.entries()[shared]["mime"], "image/*");
    // Each frame's timing holds what happened in it, the scripted presses and their cost included.
    const auto captureFrame = std::find_if(first.frameTimes.begin(), first.frameTimes.end(), [&](const auto& f) {
        return host::DescribeFrame(f, log).find("press CaptureButton") != std::string::npos;
    });
    ASSERT_NE(captureFrame, first.frameTimes.end());
    EXPECT_GT(captureFrame->actionsMs, 0.0);
    // Every event but the closing summary falls in a frame.
    ASSERT_EQ(log.entries().back()["type"], "summary");
    // The end index is exclusive. With 200 entries the summary is entry 199, and the last frame
    // must end at 199.
    EXPECT_EQ(first.frameTimes.back().endEvent, log.entries().size() - 1);

    EXPECT_TRUE(std::filesystem::exists(first.snapshotFile));
    EXPECT_TRUE(std::filesystem::exists(first.eventsFile));
    EXPECT_NE(ReadAll(first.timelineFile).find("<svg"), std::string::npos);
    const auto lines = ReadAll(first.eventsFile);
    // One line per event, the last one ended by a newline as well.
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')), log.entries().size());

    // The configuration is still requested in the second run; only the images come from the kept
    // data.
    const auto second = RunFile("scenarios/portal_tour.json", out.path() / "second", data, port);
    EXPECT_GE(Find(second.events, "request", "path", "/portal/config.json"), 0);
    EXPECT_EQ(CountRequestsUnder(second.events, "/portal/images/"), 0) << "the disk cache serves every image";
    EXPECT_GE(ScreenShown(second.events, "CaptureSection"), 0);
}

// Every worker held up for a while, as a loaded machine holds up decoding: the frames wait for
// the pictures, so the loading screen goes at the same virtual moment as with idle workers, and a
// press scripted for that screen meets it.
TEST(HostScenarios, PicturesDecodedLateLeaveTheLoadingScreenAtTheSameVirtualMoment) {
    auto scenario = scenario_runs::LoadSample("portal_tour.json");
    // Only the loading phase matters here. Without presses and shots, and stopped at six seconds,
    // the compared runs differ in nothing but how busy the workers are.
    scenario.until = 6.0;
    scenario.events.clear();
    scenario.shots.clear();
    kestro::test::TempDir out;
    // The dispatcher's wait before the first scene counts down once in a process (its records
    // live as long as the process): a first run spends it, so the two compared start alike.
    scenario_runs::RunIn(scenario, out.path() / "first");
    const double idle = scenario_runs::HiddenAt(scenario_runs::RunIn(scenario, out.path() / "idle").events,
                                                "LoadingScreen");
    // The equality at the end says something only if the idle run gave a real time.
    ASSERT_GT(idle, 0.0);

    std::promise<void> release;
    // A shared future can be waited on by many tasks at once, so a single set_value frees them
    // all.
    std::shared_future<void> released = release.get_future().share();
    // Each task occupies one worker until the release, so eight tasks hold a pool of up to eight.
    // A larger pool would still have workers free to decode.
    for (int i = 0; i < 8; ++i) engine::RunOnWorker([released] { released.wait(); });
    // The release has to come from another thread, because this one is busy inside RunIn while the
    // pictures are held back. It is joined before the promise goes out of scope.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the slow machine, not a wait
        release.set_value();
    });
    const auto held = scenario_runs::RunIn(scenario, out.path() / "held");
    later.join();
    // Compared exactly: the times are virtual, so the real delay of 1.5 seconds must not shift
    // them at all.
    EXPECT_EQ(scenario_runs::HiddenAt(held.events, "LoadingScreen"), idle);
}

TEST(HostScenarios, AFailingConfigurationLeavesThePortalLoading) {
    kestro::test::TempDir out;
    const auto result = RunFile("scenarios/portal_config_fails.json", out.path());
    const auto& log = result.events;
    const int config = Find(log, "response", "path", "/portal/config.json");
    // Proves that the run got as far as the failed answer, so the absences checked below are not
    // those of a run that never began.
    ASSERT_GE(config, 0);
    EXPECT_EQ(log.entries()[config]["status"], 500);
    EXPECT_EQ(ScreenHidden(log, "LoadingScreen"), -1);
    EXPECT_EQ(CountRequestsUnder(log, "/portal/images/"), 0);
    bool logged = false;
    for (const auto& e : log.OfType("log")) {
        const std::string text = e["text"];
        logged = logged || text.find("500 Internal Server Error") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(HostScenarios, HuntFetchesItsFeedsOpensTheCtaAndQuitsThroughTheHost) {
    kestro::test::TempDir out;
    const auto result = RunFile("scenarios/hunt.json", out.path());
    const auto& log = result.events;
    EXPECT_TRUE(result.quit);
    for (const char* feed :
         {"/program/feeds/markers.json", "/program/feeds/checkpoints.json", "/program/feeds/onboarding.json"})
        EXPECT_GE(Find(log, "request", "path", feed), 0) << feed;
    const int onboarding = Find(log, "request", "path", "/program/feeds/onboarding.json");
    // The whole query is compared, so the order of the parameters matters too.
    EXPECT_EQ(log.entries()[onboarding]["query"], "app_id=KTR_ODL&language=fr");
    EXPECT_EQ(CountRequestsUnder(log, "/program/markers/"), 5);
    EXPECT_GE(Find(log, "open_url", "url", "https://venue.example/tickets"), 0);
    EXPECT_GE(Find(log, "host", "method", "quitKestroActivity"), 0);

    const int profile = Find(log, "request", "path", "/program/profile.json");
    ASSERT_GE(profile, 0);
    // The header's name stays in the log and only its value is replaced.
    EXPECT_EQ(log.entries()[profile]["headers"]["X-Ombrix-Ticket"], "[redacted]");
    // Searches the raw text of the file, which covers every event and field, not just the header
    // checked above.
    EXPECT_EQ(ReadAll(result.eventsFile).find("ticket-for-the-desktop-run"), std::string::npos)
        << "the sign-on ticket never reaches the event log";
}

TEST(HostScenarios, MarkersInTheCameraFeedAreRecognisedAndTheirContentShown) {
    kestro::test::TempDir out;
    const auto result = RunFile("scenarios/hunt_camera.json", out.path());
    std::vector<std::string> seen;
    for (const auto& e : result.events.OfType("marker"))
        seen.push_back(std::to_string(e["slot"].get<int>()) + ":" + e["state"].get<std::string>());
    // The full list is compared, so a marker that flickered would fail: "0:found", "0:lost",
    // "0:found" is already one entry too many for slot 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:found", "0:lost", "1:found", "1:lost"}))
        << "each page of the clip is found once while in view and lost once when it leaves";
    EXPECT_GE(Find(result.events, "log", "text", "1920, 1080"), 0) << "the found page's video plays";
}

}  // namespace

namespace {

// The tour with presses a user could not make at those moments: each is refused with its
// reason, and the tour goes on as if they had never been tried.
TEST(HostScenarios, PressesTheScreenDoesNotOfferAreRefusedWithTheirReason) {
    std::string error;
    auto scenario = host::LoadScenario(Source("scenarios/portal_tour.json"), &error);
    ASSERT_TRUE(scenario) << error;
    struct Refused {
        double at;
        const char* control;
        const char* outcome;
    };
    const Refused refused[] = {
        {4.0, "NextButton", "covered by Splash"},
        {8.0, "OpenPortalButton", "hidden"},
        {14.0, "SaveButton", "hidden"},
    };
    for (const Refused& r : refused) {
        host::Press press;
        press.control = r.control;
        scenario->events.push_back({r.at, press});
    }
    // The added presses were appended at the end and must be moved to their times. The sort is
    // stable, so events at the same moment keep their order, with the tour's own before an added
    // one.
    std::stable_sort(scenario->events.begin(), scenario->events.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    kestro::test::TempDir out;
    host::RunOptions options;
    options.outDir = out.path();
    const auto result = host::RunScenario(*scenario, options);
    ASSERT_TRUE(result.ok) << result.error;

    std::vector<std::pair<std::string, std::string>> outcomes;
    for (const auto& e : result.events.OfType("press")) outcomes.emplace_back(e["control"], e["outcome"]);
    // Looks for the control and its outcome as a pair, since the tour itself may press the same
    // control successfully at another time.
    for (const Refused& r : refused)
        EXPECT_NE(
            std::find(outcomes.begin(), outcomes.end(), std::make_pair(std::string(r.control), std::string(r.outcome))),
            outcomes.end())
            << r.control << " at " << r.at << " s";
    // An exact count: if one of the three added presses had acted after all, there would be eight.
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.second == "done"; }), 7)
        << "every press of the tour itself acts";
    EXPECT_TRUE(result.quit);
    EXPECT_GE(ScreenShown(result.events, "CaptureSection"), 0);
    // A second entry would mean that the refused SaveButton press had saved a picture.
    EXPECT_EQ(result.events.OfType("gallery").size(), 1u) << "only the tour's own save";
}

}  // namespace

}  // namespace kestro::test
