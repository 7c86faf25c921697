/*
 * Exercises the live preview at two levels: its parts on their own (input, actions, event and
 * frame streams, scenario source, reports), then a whole preview over HTTP. The live tests start a
 * preview through a fixture and watch it from background threads, one kind collecting the event
 * stream's messages and sorting them by launch, the other just occupying a connection. Launches
 * happen in their own time, so the tests poll for messages instead of expecting them at once. The
 * collecting reader joins its thread when destroyed, so tests that use it stop the preview first,
 * which ends the stream.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "host/preview.h"
#include "host/preview_events.h"
#include "host/preview_frames.h"
#include "host/preview_input.h"
#include "host/preview_report.h"
#include "host/preview_source.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/safety_deadline.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using scenario_runs::WaitFor;

const std::filesystem::path kContent = std::filesystem::path(KESTRO_SOURCE_DIR) / "content";

// Take hands over one frame's input at a time. A press and a release that both arrive between two
// frames come out as a press in the first Take and a release in the second, so the module gets to
// see the click.
TEST(PreviewInput, AClickTooQuickForAFrameIsStillHeldForOneAndMovesBeforeItCarryAlong) {
    host::PreviewInput input;
    // The last argument is the screen height, used to turn y over: 200 from the top becomes 960 -
    // 200 = 760.
    input.Pointer(true, {100.0f, 200.0f}, 960);
    input.Pointer(false, {100.0f, 200.0f}, 960);
    const auto first = input.Take();
    EXPECT_TRUE(first.window.pointerDown);
    EXPECT_EQ(first.window.pointer, glm::vec2(100.0f, 760.0f));  // from the bottom left, as the module counts
    EXPECT_EQ(first.touched, glm::vec2(100.0f, 760.0f));
    EXPECT_FALSE(input.Take().window.pointerDown);

    // The first Take returns the press at x = 10. The two moves after it merge into one, so the
    // second Take skips 20 and reports 30.
    input.Pointer(true, {10.0f, 10.0f}, 960);
    input.Pointer(true, {20.0f, 10.0f}, 960);
    input.Pointer(true, {30.0f, 10.0f}, 960);
    const auto drag = input.Take();
    EXPECT_TRUE(drag.window.pointerDown);
    EXPECT_EQ(drag.window.pointer, glm::vec2(10.0f, 950.0f));  // the press ends what the frame takes
    const auto moved = input.Take();
    EXPECT_EQ(moved.window.pointer, glm::vec2(30.0f, 950.0f));
    EXPECT_FALSE(moved.touched);  // a move is not a new touch
}

// Held keys are a state that applies to every frame until replaced, while a drag is spent by the
// first Take. Back presses are queued, one for each frame, so two quick ones give two frames with
// back set and a third without.
TEST(PreviewInput, HeldKeysMoveAndTurnEveryFrameWhileDragsAndBackCountOnce) {
    host::PreviewInput input;
    input.HeldKeys({"KeyW", "KeyD", "ArrowLeft", "KeyZ"});
    input.Drag({8.0f, -4.0f});
    input.Back();
    input.Back();
    const auto first = input.Take();
    // KeyD gives x = 1 and KeyW gives z = 1; KeyZ adds nothing to the move.
    EXPECT_EQ(first.window.move, glm::vec3(1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(first.window.back);
    const auto second = input.Take();
    EXPECT_EQ(second.window.move, glm::vec3(1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(second.window.back);
    EXPECT_FALSE(input.Take().window.back);
    // The drag turns right and up once; the left arrow turns left every frame.
    EXPECT_FLOAT_EQ(first.window.turn.x - second.window.turn.x, 8.0f * backends::window::kTurnDegreesPerPixel);
    // Subtracting the second frame's turn cancels the arrow key's share, which is the same in both
    // frames, and leaves the drag's. A drag of -4 goes up the page and counts as +4.
    EXPECT_FLOAT_EQ(first.window.turn.y - second.window.turn.y, 4.0f * backends::window::kTurnDegreesPerPixel);
    EXPECT_LT(second.window.turn.x, 0.0f);
    // The list replaces the held set, so an empty one releases everything.
    input.HeldKeys({});
    EXPECT_EQ(input.Take().window.move, glm::vec3(0.0f));
}

// A bad action gives no result, and its message starts with the path of the field at fault, with
// "$" for the action as a whole.
TEST(PreviewAction, ReadsTheScenarioActionsAndNamesTheFieldOfABadOne) {
    std::string error;
    const auto planes = host::ReadScenarioAction(R"({"planes_changed": 2})", &error);
    ASSERT_TRUE(planes) << error;
    ASSERT_TRUE(std::holds_alternative<host::PlanesChanged>(planes->action));
    EXPECT_EQ(std::get<host::PlanesChanged>(planes->action).count, 2);
    const auto key = host::ReadScenarioAction(R"({"set_key": {"scene_id": 2}})", &error);
    ASSERT_TRUE(key) << error;
    ASSERT_TRUE(std::holds_alternative<host::SetKey>(key->action));
    EXPECT_EQ(std::get<int>(std::get<host::SetKey>(key->action).value), 2);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"[1]", "$: expected an object"},
        {R"({"at": 3, "press": "NextButton"})", "$.at: a live action happens now"},
        {R"({"hit": {"position": [0, 1]}})", "$.hit.position: expected [x, y, z]"},
        {R"({"wave": true})", "$: no action"},
    };
    for (const auto& c : bad) {
        // Cleared so that a message left by the case before cannot satisfy the check. Only the
        // start of the message is compared, so its ending may change.
        error.clear();
        EXPECT_FALSE(host::ReadScenarioAction(c.text, &error)) << c.text;
        EXPECT_TRUE(error.starts_with(c.error)) << c.text << ": " << error;
    }
}

// Messages are numbered from 1 as they are published: the launches get 1 and 3, "a" gets 2 and "b"
// gets 4. A new launch drops what came before it, so a viewer asking for what follows 0 gets only
// 3 and 4.
TEST(PreviewEvents, AViewerJoiningLateGetsTheCurrentLaunchOnlyAndWaitsForWhatComesNext) {
    host::EventStream stream(3);
    stream.Publish("launch", "{\"launch\":1}");
    stream.Publish("event", "a");
    stream.Publish("launch", "{\"launch\":2}");
    stream.Publish("event", "b");
    auto seen = stream.WaitAfter(0, 0ms);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].data, "{\"launch\":2}");
    EXPECT_EQ(host::FormatServerSentEvent(seen[1]), "id: 4\nevent: event\ndata: b\n\n");
    // Bounded: the oldest of a long launch goes first.
    stream.Publish("event", "c");
    // With "d" the current launch has four messages, one over the limit of 3 given to the
    // constructor. Its launch message is the oldest and goes, which leaves "b" in front.
    stream.Publish("event", "d");
    seen = stream.WaitAfter(0, 0ms);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.front().data, "b");

    // "d" was number 6, so a wait after 6 has nothing to return until this thread publishes "e" as
    // number 7. The result is the same if "e" is published before the wait starts.
    std::thread later([&] {
        std::this_thread::sleep_for(50ms);
        stream.Publish("event", "e");
    });
    seen = stream.WaitAfter(6, 5s);
    later.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "e");
    stream.Close();
    // The same request returned messages before Close; afterwards it comes back empty, so a
    // viewer's loop can end.
    EXPECT_TRUE(stream.WaitAfter(0, 5s).empty());
}

TEST(PreviewFrames, TheWorkerEncodesTheNewestFrameAsAJpegOfItsSize) {
    host::FrameStream frames(85);
    // Number 0 means no frame has been encoded yet, and the wait gives up after its 10 ms.
    EXPECT_EQ(frames.WaitNewer(0, 10ms).number, 0);
    engine::Texture frame(54, 96);
    // Pixels are four bytes each. One flat colour is used because JPEG is lossy: it comes back
    // within a few levels of what went in, so a tolerance of 6 is enough below.
    for (std::size_t i = 0; i < frame.pixels().size(); i += 4) {
        frame.pixels()[i] = 200;
        frame.pixels()[i + 1] = 40;
        frame.pixels()[i + 2] = 90;
        frame.pixels()[i + 3] = 255;
    }
    frames.Offer(frame);
    // The JPEG is made on another thread, so it is waited for here and not expected as soon as
    // Offer returns.
    const auto encoded = frames.WaitNewer(0, 5s);
    ASSERT_EQ(encoded.number, 1);
    ASSERT_TRUE(encoded.jpeg);
    const auto decoded = backends::graphics::DecodeImage(*encoded.jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 54);
    EXPECT_EQ(decoded->height(), 96);
    EXPECT_NEAR(decoded->pixels()[0], 200, 6);
    EXPECT_NEAR(decoded->pixels()[1], 40, 6);
    EXPECT_NEAR(decoded->pixels()[2], 90, 6);
    // Nothing new: the wait ends with the same frame.
    EXPECT_EQ(frames.WaitNewer(1, 20ms).number, 1);
}

// With no choices given, a content folder yields the portal, scene 1, at the default width and
// language. Each choice then overrides its own part of the scenario.
TEST(PreviewSource, AContentFolderLaunchesItsPortalAndTheChoicesChangeSizeExperienceClipAndLanguage) {
    std::string error;
    const auto portal = host::PreviewScenario(kContent, {}, &error);
    ASSERT_TRUE(portal) << error;
    EXPECT_EQ(std::get<int>(portal->launchKeys.at("scene_id")), 1);
    // The server's address stays a ${server} placeholder in the scenario.
    EXPECT_EQ(std::get<std::string>(portal->launchKeys.at("kestro_config")), "${server}/portal/config.json");
    EXPECT_EQ(portal->cameraPicture.filename(), "camera.jpg");
    EXPECT_EQ(portal->screenWidth, 540);
    EXPECT_EQ(std::get<std::string>(portal->launchKeys.at("feature_locale")), "en-US");
    EXPECT_TRUE(std::isinf(portal->until));

    host::LaunchChoices choices;
    choices.width = 1080;
    choices.height = 2400;
    choices.experience = "hunt";
    // A clip is named relative to the content folder, and choosing one also makes the camera feed
    // loop.
    choices.clip = "program/camera_feed.mp4";
    choices.locale = "fr-CA";
    const auto hunt = host::PreviewScenario(kContent, choices, &error);
    ASSERT_TRUE(hunt) << error;
    EXPECT_EQ(std::get<int>(hunt->launchKeys.at("scene_id")), 2);
    EXPECT_EQ(hunt->cameraFeed, kContent / "program" / "camera_feed.mp4");
    EXPECT_TRUE(hunt->cameraFeedLoop);
    EXPECT_EQ(hunt->screenHeight, 2400);
    EXPECT_EQ(std::get<std::string>(hunt->launchKeys.at("feature_locale")), "fr-CA");

    // A scenario file keeps its keys but none of its scripted events.
    const auto tour = host::PreviewScenario(std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json",
                                            {}, &error);
    ASSERT_TRUE(tour) << error;
    EXPECT_EQ(std::get<std::string>(tour->launchKeys.at("feature_locale")), "en-EN");
    EXPECT_TRUE(tour->events.empty());
    EXPECT_TRUE(tour->shots.empty());

    // Three ways to be no clip: a path that leaves the content folder, a file inside it that is
    // not a video, and an absolute path. Each must fail with the same message.
    for (const char* clip : {"../scenarios/hunt.json", "program/config.json", "/etc/passwd"}) {
        choices.clip = clip;
        error.clear();
        EXPECT_FALSE(host::PreviewScenario(kContent, choices, &error)) << clip;
        EXPECT_NE(error.find("no clip"), std::string::npos) << error;
    }
    // A folder with no documents has nothing to launch, so no scenario comes back.
    kestro::test::TempDir empty;
    EXPECT_FALSE(host::PreviewScenario(empty.path(), {}, &error));
}

// Works on a copy of the portal document, because the test edits it.
TEST(PreviewReport, TheProgramsReportCoversItsFeedsAndAnEditedDocumentIsMappedAgain) {
    kestro::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "portal");
    std::filesystem::copy_file(kContent / "portal" / "config.json", dir.path() / "portal" / "config.json");
    std::string error;
    auto scenario = host::PreviewScenario(dir.path(), {}, &error);
    ASSERT_TRUE(scenario) << error;
    host::ValidationReports reports;
    const auto before = reports.Report(*scenario, "stamp");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]["kind"], "portal");

    auto text = *platform::ReadTextFile(dir.path() / "portal" / "config.json");
    // Replaces the text from the first "u" key up to, but not including, the next comma, so the
    // document stays valid JSON. The new value 1.5 is over the upper bound of 1 and must be
    // reported.
    const auto u = text.find("\"u\"");
    ASSERT_NE(u, std::string::npos);
    text.replace(u, text.find(',', u) - u, "\"u\": 1.5");
    ASSERT_TRUE(platform::WriteTextFileAtomic(dir.path() / "portal" / "config.json", text));
    // The stamp is the same as in the first call, so the edit has to be noticed from the document
    // itself; a report kept by stamp alone would still say accepted.
    const auto after = reports.Report(*scenario, "stamp");
    EXPECT_FALSE(after[0]["accepted"].get<bool>());
    EXPECT_NE(after.dump().find("outside 0 to 1"), std::string::npos) << after.dump();

    host::LaunchChoices hunt;
    hunt.experience = "hunt";
    const auto program = host::PreviewScenario(kContent, hunt, &error);
    ASSERT_TRUE(program) << error;
    // Compared as a list, so the order counts too: the program comes first and its feeds follow.
    std::vector<std::string> kinds;
    for (const auto& document : reports.Report(*program, "stamp")) kinds.push_back(document["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"program", "markers", "onboarding", "checkpoints", "profile"}));
}

// Reads the page's event stream as the page does.
class StreamReader {
public:
    // Get runs on the thread because it returns only when the stream ends, the callback returns
    // false or 60 seconds pass without data.
    explicit StreamReader(int port)
        : thread_([this, port] {
              httplib::Client client("127.0.0.1", port);
              client.set_read_timeout(60, 0);
              client.Get("/events", [this](const char* data, std::size_t size) {
                  std::lock_guard lock(mutex_);
                  buffer_.append(data, size);
                  // A chunk may stop in the middle of a message or carry several. Bytes are
                  // therefore gathered, and only blocks closed by a blank line are taken out; the
                  // remainder waits for the next chunk.
                  for (auto end = buffer_.find("\n\n"); end != std::string::npos; end = buffer_.find("\n\n")) {
                      const std::string block = buffer_.substr(0, end);
                      buffer_.erase(0, end + 2);
                      const auto kind = block.find("event: ");
                      const auto data = block.find("data: ");
                      if (kind == std::string::npos || data == std::string::npos) continue;
                      // "event: " is 7 characters long and "data: " is 6. In "id: 4\nevent:
                      // event\ndata: b" the kind starts at 6 and its line ends at 18, so the name
                      // is 18 - 6 - 7 = 5 characters. Text that is not JSON gives a discarded
                      // value; an exception on this thread would end the program.
                      messages_.push_back({block.substr(kind + 7, block.find('\n', kind) - kind - 7),
                                           json::parse(block.substr(data + 6), nullptr, false)});
                  }
                  return !stop_;
              });
          }) {}
    // The flag is read only when data arrives. On a quiet stream the join therefore lasts until
    // the preview closes the stream or the read times out.
    ~StreamReader() {
        stop_ = true;
        thread_.join();
    }

    // The messages since the last launch message whose number is `launch`.
    std::vector<std::pair<std::string, json>> OfLaunch(int launch) {
        // The messages are copied under the lock, so callers can go through them while the thread
        // adds more.
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::string, json>> out;
        bool in = false;
        for (const auto& m : messages_) {
            // Each launch message switches collecting on or off by its number, and the launch
            // message itself is included. From launch 1, a, launch 2, b, asking for 2 gives launch
            // 2 and b.
            if (m.first == "launch") in = m.second.value("launch", 0) == launch;
            if (in) out.push_back(m);
        }
        return out;
    }
    // Looks at what has arrived so far, so false may only mean not yet. Tests wrap it in WaitFor
    // where the message may still be on its way.
    bool Has(int launch, const std::function<bool(const std::string&, const json&)>& match) {
        for (const auto& [kind, data] : OfLaunch(launch))
            if (match(kind, data)) return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::string buffer_;
    std::vector<std::pair<std::string, json>> messages_;
    std::atomic<bool> stop_{false};
    // Declared last, so the mutex, buffer, list and flag exist before the thread that uses them
    // starts.
    std::thread thread_;
};

// One stream of the page held open, as a viewer's browser holds it, until the preview ends it or
// Stop lets go at the next data; `status` is its answer's status once the answer has come.
class HeldStream {
public:
    HeldStream(int port, const std::string& path)
        : thread_([this, port, path] {
              httplib::Client client("127.0.0.1", port);
              client.set_read_timeout(60, 0);
              client.Get(
                  path,
                  [this](const httplib::Response& res) {
                      // This handler runs once the headers are in, before the body, so the status
                      // can be read while the stream is still open.
                      status_ = res.status;
                      return true;
                  },
                  [this](const char*, std::size_t) { return !stop_; });
              // Get came back without an answer. Any value but 0 ends the wait of a test that
              // polls for a status.
              if (status_ == 0) status_ = -1;
          }) {}
    ~HeldStream() { Stop(); }
    int status() const { return status_; }
    // May be called more than once: the destructor calls it again after an explicit Stop, and a
    // thread already joined is no longer joinable.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    // 0 while no answer has come, -1 if the request ended without one, otherwise the HTTP status.
    // Atomic because the test reads it while the thread writes it.
    std::atomic<int> status_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Counts the pictures a launch asked the server for; 0 after a finished download means they came
// from the cache. The defaults given to value() let events without a type or path pass uncounted.
int ImageRequests(StreamReader& reader, int launch) {
    int count = 0;
    for (const auto& [kind, data] : reader.OfLaunch(launch))
        if (kind == "event" && data.value("type", "") == "request" &&
            data.value("path", "").starts_with("/portal/images/"))
            ++count;
    return count;
}

// A preview running on its own page's port, drawn with OpenGL.
class LivePreview : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!backends::render::GlFrameRenderer::Create({}, &error))
            GTEST_SKIP() << "no OpenGL on this machine: " << error;
    }
    // Starts on the source; null (a test failure) when it cannot.
    host::Preview* Start(const std::filesystem::path& source, const std::filesystem::path& dataDir = {},
                         int viewers = 8) {
        host::PreviewOptions options;
        options.source = source;
        options.outDir = dir_.path() / "out";
        options.dataDir = dataDir;
        options.viewers = viewers;
        // The new preview is constructed before the assignment destroys the one held until now.
        preview_ = std::make_unique<host::Preview>(options);
        std::string error;
        if (preview_->Start(&error)) return preview_.get();
        ADD_FAILURE() << error;
        return nullptr;
    }

    // Declared before the preview, so it is destroyed after it and the directory outlasts the
    // preview that writes there.
    kestro::test::TempDir dir_;
    std::unique_ptr<host::Preview> preview_;
};

// Goes through three launches: a cold one, one set off by editing the document, and one asked for
// with the cache cleared. The count of picture requests in each tells whether the cache was used.
TEST_F(LivePreview, EditingADocumentRelaunchesOnItWithTheImageCacheKeptOrCleared) {
    const auto content = dir_.path() / "content";
    std::filesystem::create_directories(content);
    std::filesystem::copy(kContent / "portal", content / "portal", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(kContent / "camera.jpg", content / "camera.jpg");
    auto* started = Start(content);
    ASSERT_TRUE(started);
    host::Preview& preview = *started;
    StreamReader reader(preview.port());

    // Waits for the log line that ends a launch's picture loading, so that the requests counted
    // afterwards are complete.
    auto loaded = [&](int launch) {
        return WaitFor(
            [&] {
                return reader.Has(launch, [](const std::string& kind, const json& data) {
                    return kind == "event" && data.value("text", "") == "Downloaded All Images";
                });
            },
            kSafetyDeadline);
    };
    ASSERT_TRUE(loaded(1));
    const int cold = ImageRequests(reader, 1);
    EXPECT_GT(cold, 0);

    auto text = *platform::ReadTextFile(content / "portal" / "config.json");
    const auto u = text.find("\"u\"");
    text.replace(u, text.find(',', u) - u, "\"u\": 1.5");
    ASSERT_TRUE(platform::WriteTextFileAtomic(content / "portal" / "config.json", text));
    // Nothing asks for launch 2; writing the document is enough to start it.
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(ImageRequests(reader, 2), 0);  // the cache was kept
    EXPECT_TRUE(reader.Has(2, [](const std::string& kind, const json& data) {
        return kind == "report" && data.dump().find("outside 0 to 1") != std::string::npos;
    }));

    httplib::Client client("127.0.0.1", preview.port());
    const auto res = client.Post("/launch", R"({"clearCache": true})", "application/json");
    ASSERT_TRUE(res && res->status == 200);
    ASSERT_TRUE(loaded(3));
    // With the cache cleared, as many pictures are fetched as in the cold launch.
    EXPECT_EQ(ImageRequests(reader, 3), cold);
    EXPECT_TRUE(reader.Has(3, [](const std::string& kind, const json& data) {
        return kind == "launch" && data.value("cacheCleared", false);
    }));
    preview.Stop();  // ends the event stream the reader holds
}

// The first start fills the cache in the kept directory and the second must request no pictures.
// That holds only if the second start serves them at the same addresses, port included.
TEST_F(LivePreview, StartedAgainOnAKeptDataDirectoryItServesTheSameAddressesAndUsesItsCache) {
    const auto content = dir_.path() / "content";
    std::filesystem::create_directories(content);
    std::filesystem::copy(kContent / "portal", content / "portal", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(kContent / "camera.jpg", content / "camera.jpg");
    const auto data = dir_.path() / "kept";
    int requests[2] = {0, 0};
    for (int start = 0; start < 2; ++start) {
        auto* started = Start(content, data);
        ASSERT_TRUE(started);
        StreamReader reader(started->port());
        ASSERT_TRUE(WaitFor(
            [&] {
                // Launch 1 in both rounds, since each new preview counts its launches from 1.
                return reader.Has(1, [](const std::string& kind, const json& event) {
                    return kind == "event" && event.value("text", "") == "Downloaded All Images";
                });
            },
            kSafetyDeadline));
        requests[start] = ImageRequests(reader, 1);
        // Has to come before the reader is destroyed at the end of the round, or the reader's join
        // would wait on an open stream.
        started->Stop();
        // Gone before the next Start, which would otherwise construct the second preview while the
        // first still exists.
        preview_.reset();
    }
    EXPECT_GT(requests[0], 0);
    EXPECT_EQ(requests[1], 0) << "the second start fetched its pictures again: another port, other addresses";
}

// Capacity is set to one viewer, and one viewer may hold a frames stream and an events stream
// together, as a page does.
TEST_F(LivePreview, AViewerBeyondItsCapacityIsToldThePreviewIsFullWhilePagesStillAnswer) {
    auto* started = Start(kContent, {}, 1);
    ASSERT_TRUE(started);
    host::Preview& preview = *started;
    auto frames = std::make_unique<HeldStream>(preview.port(), "/frames");
    HeldStream events(preview.port(), "/events");
    // Both streams must have been answered before a third is tried; otherwise that one could take
    // the place first.
    ASSERT_TRUE(WaitFor([&] { return frames->status() != 0 && events.status() != 0; }, kSafetyDeadline));
    EXPECT_EQ(frames->status(), 200);
    EXPECT_EQ(events.status(), 200);

    httplib::Client client("127.0.0.1", preview.port());
    const auto refused = client.Get("/events");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_NE(refused->body.find("The preview is full: it serves 1 viewer at once"), std::string::npos)
        << refused->body;
    EXPECT_NE(refused->body.find("--viewers N"), std::string::npos) << refused->body;
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    // A viewer who leaves gives its place back: a new frames stream is taken once the preview
    // has noticed the old one closed.
    frames->Stop();
    EXPECT_TRUE(WaitFor(
        [&] {
            // Each try opens a new stream, and the assignment then destroys the one before it.
            // While the old place is still taken the answer is not 200, so the outer wait tries
            // again.
            frames = std::make_unique<HeldStream>(preview.port(), "/frames");
            if (!WaitFor([&] { return frames->status() != 0; }, kSafetyDeadline)) return false;
            return frames->status() == 200;
        },
        kSafetyDeadline));
    preview.Stop();  // ends the streams still held
}

TEST_F(LivePreview, TheHuntOnAChosenCameraClipRecognisesThePagesInIt) {
    auto* started = Start(kContent);
    ASSERT_TRUE(started);
    host::Preview& preview = *started;
    StreamReader reader(preview.port());
    // A choice made before the first launch begins goes into it: wait for it, to relaunch.
    ASSERT_TRUE(
        WaitFor([&] { return reader.Has(1, [](const std::string& kind, const json&) { return kind == "launch"; }); },
                kSafetyDeadline));
    httplib::Client client("127.0.0.1", preview.port());
    const auto res = client.Post("/launch", R"({"experience": "hunt", "clip": "program/camera_feed.mp4"})",
                                 "application/json");
    ASSERT_TRUE(res && res->status == 200);
    EXPECT_TRUE(WaitFor(
        [&] {
            // One marker reported as found in launch 2 is enough to show that the clip's frames
            // reach the recogniser.
            return reader.Has(2, [](const std::string& kind, const json& data) {
                return kind == "event" && data.value("type", "") == "marker" && data.value("state", "") == "found";
            });
        },
        kSafetyDeadline));
    // The hunt reports on five documents, with the markers second.
    EXPECT_TRUE(reader.Has(2, [](const std::string& kind, const json& data) {
        return kind == "report" && data.size() == 5 && data[1].value("kind", "") == "markers";
    }));
    preview.Stop();  // ends the event stream the reader holds
}

TEST_F(LivePreview, TakesInputOnlyFromItsOwnPageAndRefusesBadInput) {
    auto* started = Start(kContent);
    ASSERT_TRUE(started);
    host::Preview& preview = *started;
    httplib::Client client("127.0.0.1", preview.port());
    const std::string own = "http://127.0.0.1:" + std::to_string(preview.port());
    // The first two cases differ only in their origin, so the 403 is due to that alone. The
    // refusals with 400 all come from the page's own origin, so they are due to the body.
    const struct {
        const char* path;
        const char* body;
        std::string origin;
        int status;
    } cases[] = {
        {"/action", R"({"planes_changed": 1})", own, 200},
        {"/action", R"({"planes_changed": 1})", "http://example.org", 403},
        {"/action", R"({"touch": [1, 2]})", own, 400},
        {"/action", "not json", own, 400},
        {"/pointer", R"({"down": true})", own, 400},
        {"/launch", R"({"width": 100000, "height": 10})", own, 400},
        {"/launch", R"({"clip": 3})", own, 400},
        {"/launch", R"({"locale": "fr-CA; rm -rf /"})", own, 400},
        {"/launch", R"({"locale": "fr-CA"})", own, 200},
    };
    for (const auto& c : cases) {
        const auto res = client.Post(c.path, {{"Origin", c.origin}}, c.body, "application/json");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path << " " << c.body << " from " << c.origin;
    }
    // A name that merely resolves here is not this page.
    const auto rebound = client.Get("/state", {{"Host", "attacker.example:" + std::to_string(preview.port())}});
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<title>Kestro preview</title>"), std::string::npos);
    const auto state = client.Get("/state");
    ASSERT_TRUE(state);
    // The last case above set this language; the malformed one before it was refused.
    EXPECT_EQ(json::parse(state->body).value("locale", ""), "fr-CA") << "the language chosen is the next launch's";
}

}  // namespace

}  // namespace kestro::test
