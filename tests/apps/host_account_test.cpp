/*
 * Runs sample scenarios through the host and checks its reports against each other: the account in
 * plain text, the event log, the summary and the SVG timeline. Variant makes changed copies of a
 * sample, RunIn plays them, and the line helpers pick out the part of the account that a test is
 * about. Expected values come from the log, from file sizes on disk or from a second content
 * server's own count, so a report is not checked against itself alone. Each test works in its own
 * temporary directory, which keeps caches and output apart.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content_server/content_server.h"
#include "host/scenario.h"
#include "host/session.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// What the readable account, the event log and the timeline say about a run.
namespace {

using namespace scenario_runs;
using nlohmann::json;
namespace fs = std::filesystem;

// A sample scenario with its paths made absolute, changed by `edit`, written to dir.
host::Scenario Variant(const kestro::test::TempDir& dir, const std::string& sample,
                       const std::function<void(json&)>& edit) {
    // A sample that cannot be read becomes an empty object; the edit and the loader then still
    // run, and the failure shows in the expectations.
    auto text = platform::ReadTextFile(Source("scenarios") / sample);
    json j = json::parse(text.value_or("{}"));
    // The samples give these paths relative to their own folder, and the copy is written
    // elsewhere. They are resolved before the edit, so an edit can still put in a path of its own.
    for (const char* path : {"content", "camera_picture", "camera_feed"})
        if (j.contains(path)) j[path] = (Source("scenarios") / j[path].get<std::string>()).lexically_normal().string();
    edit(j);
    const auto file = dir.path() / ("variant_" + sample);
    EXPECT_TRUE(platform::WriteTextFileAtomic(file, j.dump()));
    std::string error;
    // The copy goes through the real loader, so an edit that makes an invalid scenario is reported
    // with the loader's message.
    auto scenario = host::LoadScenario(file, &error);
    EXPECT_TRUE(scenario) << error;
    // A failed load has been recorded above; the default scenario lets the caller go on without
    // reading an empty optional.
    return scenario.value_or(host::Scenario{});
}

// A newline at the end of the text adds no empty last line, so the counts in the tests are counts
// of written lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the order of the account, so the lines can be matched by index with the events they
// describe.
std::vector<std::string> LinesWith(const std::string& text, const std::string& fragment) {
    auto lines = Lines(text);
    std::erase_if(lines, [&](const std::string& line) { return line.find(fragment) == std::string::npos; });
    return lines;
}

std::vector<json> Touches(const host::EventLog& log) { return log.OfType("touch"); }

// Four touches are followed through both reports. The events are checked first, and the account's
// lines are then matched to them by index, which works because both are in the order of time.
TEST(HostAccount, EachTouchSaysWhereOnTheDomeItLandedAndWhichHotspotOrHowFarTheNearestWas) {
    kestro::test::TempDir dir;
    // The tour touches the image hotspot, then the video hotspot; a touch above the screen centre
    // lands on the dome beside the image hotspot's square, and one in the first scene lands on its
    // panel.
    const auto scenario = Variant(dir, "portal_tour.json", [](json& j) {
        // The order of adding does not matter. The touch at 1.0 becomes index 0 in the log, and
        // this one falls between the tour's two own touches as index 2.
        j["events"].push_back({{"at", 21.0}, {"touch", {540, 1500}}});
        j["events"].push_back({{"at", 1.0}, {"touch", {540, 960}}});
    });
    std::ostringstream account;
    const auto run = RunIn(scenario, dir.path() / "out", {}, 0, &account);
    const auto touches = Touches(run.events);
    ASSERT_EQ(touches.size(), 4u);

    EXPECT_TRUE(touches[0]["dome"].is_null()) << "the first scene has no dome";
    // The fallback of -1 is no valid hotspot, so a missing field fails the comparison and does not
    // throw.
    EXPECT_EQ(touches[1]["dome"].value("hotspot", -1), 0);
    EXPECT_EQ(touches[1]["dome"]["content"], "image");
    EXPECT_EQ(touches[3]["dome"].value("hotspot", -1), 1);
    // One event per touch: the rays cast while it was held are counted in its detail.
    EXPECT_FALSE(Logged(run.events, "Raycast hit: "));
    EXPECT_GT(touches[1]["detail"]["raycast_hits"].value("SkyDome", 0), 0) << touches[1].dump();

    // The miss names the nearest hotspot and how far outside its square (half-width 0.08) it fell.
    const json& miss = touches[2]["dome"];
    // These two stop the test, because the values read below exist only when the touch was a miss
    // with a nearest hotspot.
    ASSERT_FALSE(miss.contains("hotspot")) << miss.dump();
    ASSERT_TRUE(miss.contains("nearest")) << miss.dump();
    // Centres of the four squares on the dome in hotspot order. They must agree with the sample's
    // portal configuration, or the nearest one worked out here will differ.
    const struct { double u, v; } hotspots[] = {{0.75, 0.53}, {0.5, 0.53}, {0.25, 0.53}, {0.75, 0.8}};
    const double u = miss["u"], v = miss["v"];
    double best = 1e9;
    int nearest = -1;
    for (int i = 0; i < 4; ++i) {
        // Distance to the edge of a square is the larger of the two axis distances less the
        // half-width; it is negative inside. For u 0.75 and v 0.65, hotspot 0 gives 0.12 - 0.08 =
        // 0.04 and hotspot 3 gives 0.15 - 0.08 = 0.07, so 0 is the nearest.
        const double outside = std::max(std::abs(u - hotspots[i].u), std::abs(v - hotspots[i].v)) - 0.08;
        if (outside < best) best = outside, nearest = i;
    }
    EXPECT_EQ(miss["nearest"], nearest);
    // The expected distance is worked out from the logged u and v, so the tolerance leaves room
    // for rounding in the log.
    EXPECT_NEAR(miss["outside_by"].get<double>(), best, 2e-4);
    // Confirms by the same sum that the touch lay outside all four squares.
    EXPECT_GT(best, 0.0);

    const auto said = LinesWith(account.str(), "touch (");
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(touches[0].value("on", ""), "WarningPanel") << "the first scene's panel takes the touch";
    // The field is absent, not empty, when no control is under the touch.
    for (std::size_t i = 1; i < touches.size(); ++i)
        EXPECT_FALSE(touches[i].contains("on")) << "nothing on screen over the dome";
    EXPECT_NE(said[0].find("on WarningPanel, the screen takes it"), std::string::npos) << said[0];
    EXPECT_TRUE(std::regex_search(said[1], std::regex(R"(dome u 0\.\d{3} v 0\.\d{3}: hotspot 0 \(image\))")))
        << said[1];
    // The hotspot number is the one computed above, so the sentence in the account must agree with
    // the geometry and not just with the event.
    EXPECT_TRUE(std::regex_search(said[2], std::regex("no hotspot; the nearest, " + std::to_string(nearest) +
                                                      R"(, is 0\.\d{4} outside its square)")))
        << said[2];
}

// From outside the dome is seen only through the door: a touch beside the door says the dome is
// not drawn under it, and opens nothing.
TEST(HostAccount, ATouchBesideTheDoorSaysTheDomeIsNotDrawnThere) {
    kestro::test::TempDir dir;
    const auto scenario = Variant(dir, "portal_tour.json", [](json& j) {
        // Ends the run before the tour's own touches, so the added one is the only touch and can
        // be read as index 0.
        j["until"] = 16.0;
        j["events"].push_back({{"at", 15.0}, {"touch", {40, 960}}});
    });
    std::ostringstream account;
    const auto run = RunIn(scenario, dir.path() / "out", {}, 0, &account);
    const auto touches = Touches(run.events);
    ASSERT_EQ(touches.size(), 1u);
    const json& dome = touches[0]["dome"];
    EXPECT_TRUE(dome.value("masked", false)) << dome.dump();
    // A masked touch must name no hotspot, even if one lies in that direction behind the wall.
    EXPECT_FALSE(dome.contains("hotspot")) << dome.dump();
    const auto said = LinesWith(account.str(), "touch (");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("not drawn there (seen only through the door), so not touched"), std::string::npos)
        << said[0];
    // The account as a whole is searched, to show that the touch had no effect and was not merely
    // described as having none.
    EXPECT_EQ(account.str().find("screen HotspotPanel shown"), std::string::npos);
}

TEST(HostAccount, ATouchOnAControlSaysWhichControlTakesIt) {
    kestro::test::TempDir dir;
    std::ostringstream account;
    // The hunt sample is used unchanged; its first touch lands on a button, so the expected
    // control is known.
    const auto run = RunIn(LoadSample("hunt.json"), dir.path() / "out", {}, 0, &account);
    const auto touches = Touches(run.events);
    ASSERT_FALSE(touches.empty());
    EXPECT_EQ(touches[0].value("on", ""), "NextButton");
    const auto said = LinesWith(account.str(), "touch (");
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find("on NextButton, the screen takes it"), std::string::npos) << said[0];
}

TEST(HostAccount, TheModulesWarningsAndErrorsAndWhatTheLoadingScreenWaitsForAreSaid) {
    kestro::test::TempDir dir;
    std::ostringstream account;
    const auto run = RunIn(LoadSample("portal_config_fails.json"), dir.path() / "out", {}, 0, &account);
    const std::string text = account.str();
    // Exactly one line: the error must be neither lost nor said twice.
    const auto failed = LinesWith(text, "error: 500 Internal Server Error");
    ASSERT_EQ(failed.size(), 1u) << text;
    // The module's line names only the error; the account adds the request that failed with it.
    EXPECT_NE(failed[0].find("/portal/config.json]"), std::string::npos) << failed[0];
    // This line explains a screen that is still up when the run ends, and must give the request it
    // hangs on along with the status it got.
    const auto waits = LinesWith(text, "screen LoadingScreen is still shown, waiting for:");
    ASSERT_EQ(waits.size(), 1u) << text;
    EXPECT_NE(waits[0].find("/portal/config.json (answered 500)"), std::string::npos) << waits[0];

    // A request that is never answered is named as one still open.
    const auto silent = Variant(dir, "portal_config_fails.json", [](json& j) {
        // Assigns the whole rule, so the sample's status of 500 goes and only the missing answer
        // is left.
        j["server"]["/portal/config.json"] = {{"never_answer", true}};
    });
    std::ostringstream silentAccount;
    RunIn(silent, dir.path() / "silent", {}, 0, &silentAccount);
    const auto open = LinesWith(silentAccount.str(), "waiting for:");
    ASSERT_EQ(open.size(), 1u) << silentAccount.str();
    EXPECT_NE(open[0].find("no answer yet to GET /portal/config.json"), std::string::npos) << open[0];
}

// The same tour is run twice on one data directory. The first run fills the image cache and the
// second must take its ten images from there, after which both summaries are checked by the same
// rules.
TEST(HostAccount, ImagesServedFromTheDiskCacheAreMarkedAndTheSummaryCountsTheRun) {
    kestro::test::TempDir dir;
    const auto data = dir.path() / "kept";
    // The cache stores images by address, so both runs use one port to give the images the same
    // address each time.
    const int port = PortOfItsOwn();
    const auto tour = LoadSample("portal_tour.json");
    std::ostringstream firstAccount;
    const auto first = RunIn(tour, dir.path() / "first", data, port, &firstAccount);
    EXPECT_TRUE(first.events.OfType("image").empty()) << "a fresh data directory has no cached image";

    std::ostringstream account;
    const auto second = RunIn(tour, dir.path() / "second", data, port, &account);
    const auto images = second.events.OfType("image");
    EXPECT_EQ(images.size(), 10u);
    EXPECT_EQ(LinesWith(account.str(), "from the disk cache (no request)").size(), 10u) << account.str();

    for (const auto* run : {&first, &second}) {
        const auto summaries = run->events.OfType("summary");
        ASSERT_EQ(summaries.size(), 1u);
        const json& summary = summaries[0];
        // The total is added up again from the single responses, so the summary is checked against
        // the log it sums up.
        long bytes = 0;
        for (const auto& r : run->events.OfType("response")) bytes += r["bytes"].get<long>();
        EXPECT_EQ(summary["requests"], run->events.OfType("request").size());
        EXPECT_EQ(summary["bytes"], bytes);
        EXPECT_EQ(summary["cache_hits"], run->events.OfType("image").size());
        // The summary may not give a phase a later time than its events have; should a phase occur
        // more than once, its earliest time is the bound.
        for (const auto& phase : run->events.OfType("phase"))
            EXPECT_LE(summary["phases"][phase["name"].get<std::string>()].get<double>(), phase["t"].get<double>());
        EXPECT_EQ(summary["phases"].size(), 8u) << summary.dump();
    }
    const auto said = LinesWith(account.str(), "summary: ");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(" 10 images from the disk cache"), std::string::npos) << said[0];
}

// Puts one image on a second server, which the host's own server log cannot see. What is reported
// about it must therefore come from the client side.
TEST(HostAccount, EveryRequestAndConnectionIsReportedFromTheModulesOwnClientWhicheverServerAnswers) {
    kestro::test::TempDir dir;
    kestro::content::ContentServer staging;
    staging.ServeDirectory("/portal", Source("content/portal"));
    const std::string headline = staging.baseUrl() + "/portal/images/headline.png";
    auto scenario = PortalWithHeadlineAt(headline, dir.path());
    // The second server has its own certificate authority; without its file in the settings the
    // client would refuse the connection.
    scenario.settings["ca_bundle"] = staging.caFile().string();
    std::ostringstream account;
    const auto run = RunIn(scenario, dir.path() / "out", {}, 0, &account);

    const auto fetches = run.events.OfType("fetch");
    const auto other = std::find_if(fetches.begin(), fetches.end(),
                                    [&](const json& f) { return f["url"] == headline; });
    ASSERT_NE(other, fetches.end()) << "the request to the other server is missing";
    EXPECT_EQ((*other)["status"], 200);
    EXPECT_EQ((*other)["server"], "other");
    // The byte count is held against the file on disk, a source that does not depend on the
    // client.
    EXPECT_EQ((*other)["bytes"], std::filesystem::file_size(Source("content/portal/images/headline.png")));
    EXPECT_FALSE((*other)["protocol"].get<std::string>().empty());
    EXPECT_EQ(LinesWith(account.str(), "GET " + headline + " -> 200 (").size(), 1u) << account.str();
    // The host's own server saw every request the client made to it.
    std::set<std::string> served;
    // A set, because a path may be requested more than once and only its presence matters here.
    for (const auto& r : run.events.OfType("request")) served.insert(r["path"].get<std::string>());
    int own = 0;
    for (const auto& f : fetches) {
        // Requests to the second server are left out, since the host's server has no record of
        // them.
        if (f["server"] != "host") continue;
        ++own;
        const std::string url = f["url"];
        // The path starts at the first slash after the one pair that follows the scheme. The query
        // is cut off below, so /a.json?x=1 is looked up as /a.json; with no question mark the
        // whole path is kept.
        const std::string path = url.substr(url.find('/', url.find("//") + 2));
        EXPECT_TRUE(served.contains(path.substr(0, path.find('?')))) << url;
    }
    // Without this the loop could pass by finding no request to the host's server.
    EXPECT_GT(own, 0);

    // Connections to both origins, warm-ups included, counted in the summary.
    const auto connections = run.events.OfType("connection");
    const auto summary = run.events.OfType("summary").at(0)["client"];
    EXPECT_EQ(summary["requests"], fetches.size());
    // Counts servers, not requests: the second content server is the one other server in this run.
    EXPECT_EQ(summary["other_servers"], 1);
    EXPECT_EQ(summary["connections"], connections.size());
    const auto warm = std::count_if(connections.begin(), connections.end(),
                                    [](const json& c) { return c["warm_up"] == true; });
    EXPECT_EQ(summary["warm_ups"], warm);
    EXPECT_GT(warm, 0) << "the default opens connections ahead";
    // An origin is scheme, host and port with no path, so it is put together from the port and not
    // taken from the image's address.
    const std::string stagingOrigin = "https://127.0.0.1:" + std::to_string(staging.port());
    EXPECT_TRUE(std::any_of(connections.begin(), connections.end(),
                            [&](const json& c) { return c["origin"] == stagingOrigin; }));
}

// The clip goes through the module's own client like a picture: one transfer for the probe and
// the player, reported with status, bytes, protocol and time in the events and the account, also
// when another server answers it.
TEST(HostAccount, AClipIsOneRequestOfTheModulesOwnClientReportedLikeEveryOther) {
    // The clip is placed on a second server so that its requests can be counted there, apart from
    // what the client reports.
    kestro::test::TempDir dir;
    kestro::content::ContentServer staging;
    staging.ServeDirectory("/portal", Source("content/portal"));
    const std::string clipUrl = staging.baseUrl() + "/portal/video/hotspot.mp4";
    auto scenario = LoadSample("portal_tour.json");
    scenario.content = dir.path() / "content";
    // The configuration is about to be changed, so the run gets a copy of the content folder and
    // the source tree stays as it is.
    std::filesystem::copy(Source("content"), scenario.content, std::filesystem::copy_options::recursive);
    const auto configFile = scenario.content / "portal/config.json";
    auto config = json::parse(*platform::ReadTextFile(configFile));
    // Taken by reference: the new address has to land in the configuration that is written back.
    for (auto& hotspot : config["portal"]["hotspots"])
        if (hotspot["contentType"] == "video") hotspot["videoURL"] = clipUrl;
    ASSERT_TRUE(platform::WriteTextFileAtomic(configFile, config.dump(2)));
    scenario.settings["ca_bundle"] = staging.caFile().string();
    std::ostringstream account;
    const auto run = RunIn(scenario, dir.path() / "out", {}, 0, &account);

    std::vector<json> clips;
    for (const auto& f : run.events.OfType("fetch"))
        if (f["url"] == clipUrl) clips.push_back(f);
    ASSERT_EQ(clips.size(), 1u) << "one transfer for the probe and the player's pictures";
    // The same count seen from the server: a second transfer that the client failed to report
    // would show here.
    EXPECT_EQ(staging.CountRequests("/portal/video/hotspot.mp4"), 1);
    const json& clip = clips[0];
    EXPECT_EQ(clip["status"], 200);
    EXPECT_EQ(clip["server"], "other");
    EXPECT_EQ(clip["bytes"], std::filesystem::file_size(Source("content/portal/video/hotspot.mp4")));
    EXPECT_FALSE(clip["protocol"].get<std::string>().empty());
    EXPECT_EQ(LinesWith(account.str(), "GET " + clipUrl + " -> 200 (").size(), 1u) << account.str();
    std::vector<std::string> videos;
    // Address and state are joined into one string, so a single search checks both for the same
    // event, and a failure can print the list.
    for (const auto& e : run.events.OfType("video"))
        videos.push_back(e["url"].get<std::string>() + " " + e["state"].get<std::string>());
    // The clip must also have started to play from that address, or one transfer might mean that
    // the player got nothing.
    EXPECT_NE(std::find(videos.begin(), videos.end(), clipUrl + " started"), videos.end())
        << ::testing::PrintToString(videos);
}

TEST(HostAccount, ScreensVisibleFromTheStartAndEveryHotspotPanelAndVideoAreReported) {
    kestro::test::TempDir dir;
    const auto run = RunIn(LoadSample("portal_tour.json"), dir.path() / "out");
    // Start of the scene, against which the loading screen's first appearance is measured. It is
    // asserted first, because a negative time would make that comparison meaningless.
    const double portalLoaded = FirstTime(run.events, "scene", "name", "Portal");
    ASSERT_GE(portalLoaded, 0.0);
    std::vector<json> loading, panels;
    for (const auto& e : run.events.OfType("screen")) {
        if (e["name"] == "LoadingScreen") loading.push_back(e);
        // A screen reports fading out as well as in; an alpha above one half keeps the events
        // where the panel came into view.
        if (e["name"] == "HotspotPanel" && e["alpha"].get<double>() > 0.5) panels.push_back(e);
    }
    ASSERT_FALSE(loading.empty());
    EXPECT_EQ(loading[0]["alpha"], 1.0) << "the loading screen is up from the scene's first frame";
    EXPECT_NEAR(loading[0]["t"].get<double>(), portalLoaded, 0.05);

    // The tour opens the image hotspot, then the video one: the second panel is made where the
    // first was destroyed, and is still a new panel with a player of its own.
    ASSERT_EQ(panels.size(), 2u);
    // The field since holds when the change began and t when it was reported as settled, so for a
    // fade the first must be earlier.
    EXPECT_LT(panels[0]["since"].get<double>(), panels[0]["t"].get<double>()) << "a fade in starts before it settles";
    std::vector<std::string> videos;
    for (const auto& e : run.events.OfType("video"))
        videos.push_back(e["url"].get<std::string>() + " " + e["state"].get<std::string>());
    // Exactly one start: none would mean the second panel was taken for the first, two that a
    // start was reported twice.
    EXPECT_EQ(std::count_if(videos.begin(), videos.end(),
                            [](const std::string& v) {
                                return v.find("/portal/video/hotspot.mp4 started") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(videos);
}

// Uses the scenario whose configuration fails, so the chart has a failed request to name and a
// loading screen that stays up to the end.
TEST(HostAccount, TheTimelineDrawsScreensFromWhenTheyShowNamesEachRequestAndBandsThePhases) {
    kestro::test::TempDir dir;
    const auto run = RunIn(LoadSample("portal_config_fails.json"), dir.path() / "out");
    const auto svg = platform::ReadTextFile(run.timelineFile).value_or("");
    // Counts separate matches of a pattern in the SVG text, so the tests can ask for an exact
    // number of elements and not just for their presence.
    const auto count = [&](const std::string& pattern) {
        const std::regex re(pattern);
        return std::distance(std::sregex_iterator(svg.begin(), svg.end(), re), std::sregex_iterator());
    };
    // The arrow appears as -&gt; because the title is XML text, where the character is escaped.
    EXPECT_EQ(count(R"(<rect class="request"[^>]*><title>GET /portal/config\.json -&gt; 500 \(0 bytes\)</title>)"), 1)
        << svg;
    // One band for each phase event, so the chart and the log must agree on the number.
    EXPECT_EQ(count(R"(<g class="phase">)"), static_cast<long>(run.events.OfType("phase").size()));
    EXPECT_EQ(count(R"(<rect class="screen"[^>]*><title>LoadingScreen</title>)"), 1)
        << "the loading screen, up from the start and never hidden, has its bar";
}

// Blocks one output file at a time and checks three things: the result is an error, the account
// says so once, and no other line presents the file as written.
TEST(HostAccount, AFileTheRunCannotWriteIsAnErrorAndIsNotListedAsWritten) {
    const struct {
        const char* sample;
        const char* blocked;  // made a folder, so the file of that name cannot be written
    } cases[] = {
        {"portal_config_fails.json", "timeline.svg"},
        {"portal_config_fails.json", "events.jsonl"},
        {"portal_tour.json", "screenshot.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        kestro::test::TempDir dir;
        const auto out = dir.path() / "out";
        // A folder that holds something can be neither replaced by renaming a file onto it nor
        // taken away by a plain remove, so the write is sure to fail.
        fs::create_directories(out / c.blocked / "inside");
        // Calls the host directly, because the test needs the result of a run that fails, along
        // with its error text.
        host::RunOptions options;
        options.outDir = out;
        std::ostringstream account;
        options.account = &account;
        const auto result = host::RunScenario(LoadSample(c.sample), options);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("cannot write " + (out / c.blocked).string()), std::string::npos) << result.error;
        EXPECT_EQ(LinesWith(account.str(), "error: cannot write").size(), 1u) << account.str();
        // Lines that report the error may name the file; a line without "error:" that names it
        // would list it as written.
        for (const auto& line : Lines(account.str()))
            if (line.find("error:") == std::string::npos) {
                EXPECT_EQ(line.find((out / c.blocked).string()), std::string::npos) << line;
            }
    }
}

}  // namespace

}  // namespace kestro::test
