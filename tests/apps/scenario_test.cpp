/*
 * Checks how a scenario's JSON becomes a host::Scenario, and which error or warning a mistake in
 * it produces. The tests write JSON text into a temporary directory and load it with
 * host::LoadScenario; no scenario is run. Parse serves the cases where only the scenario or the
 * error matters, while tests that look at warnings write their own file and pass a third argument.
 * Refused inputs stand in tables that pair a text with the message expected for it.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/scenario.h"
#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

// Every call writes the same file name, so a later call in one test replaces the earlier text. The
// file sits directly in dir, which is why tests create the folders and pictures a scenario names
// there.
std::optional<host::Scenario> Parse(const kestro::test::TempDir& dir, const std::string& text, std::string* error) {
    const auto file = dir.path() / "scenario.json";
    EXPECT_TRUE(platform::WriteTextFileAtomic(file, text));
    return host::LoadScenario(file, error);
}

TEST(ScenarioFile, ServerRulesReadEveryFaultAndTheRunCanDistrustItsCa) {
    kestro::test::TempDir dir;
    std::string error;
    // The content folder is required, and "." satisfies it without creating anything. Each rule
    // sets different faults, so a value stored under the wrong path or in the wrong field shows up
    // below.
    const auto s = Parse(dir, R"({"content": ".", "untrusted_ca": true, "server": {
        "/a.json": {"status": 500, "delay_ms": 250},
        "/b.png": {"cut_off": true},
        "/c.png": {"garbage": true},
        "/d.json": {"never_answer": true}}})",
                         &error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->untrustedCa);
    ASSERT_EQ(s->server.size(), 4u);
    const auto& a = s->server.at("/a.json");
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.delayMs, 250);
    // Faults that a rule does not mention stay off.
    EXPECT_FALSE(a.cutOff || a.garbage || a.neverAnswer);
    EXPECT_TRUE(s->server.at("/b.png").cutOff);
    EXPECT_TRUE(s->server.at("/c.png").garbage);
    EXPECT_TRUE(s->server.at("/d.json").neverAnswer);

    // The same setting left out, to show that distrust of the CA has to be asked for.
    const auto plain = Parse(dir, R"({"content": "."})", &error);
    ASSERT_TRUE(plain) << error;
    EXPECT_FALSE(plain->untrustedCa);
}

// Nothing is converted to a boolean: 1, "yes", [true] and even the string "true" are refused. The
// server path goes into the message as written, so "/a" gives "$.server./a.cut_off".
TEST(ScenarioFile, AFaultThatIsNotTrueOrFalseIsRefusedByItsPath) {
    kestro::test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {R"({"content": ".", "server": {"/a": {"cut_off": 1}}})",
         "$.server./a.cut_off: expected true or false, got an integer"},
        {R"({"content": ".", "server": {"/a": {"garbage": "yes"}}})",
         "$.server./a.garbage: expected true or false, got a string"},
        {R"({"content": ".", "server": {"/a": {"never_answer": [true]}}})",
         "$.server./a.never_answer: expected true or false, got an array"},
        {R"({"content": ".", "untrusted_ca": "true"})", "$.untrusted_ca: expected true or false, got a string"},
    };
    for (const auto& [text, message] : cases) {
        // Declared inside the loop so that a message left by the previous case cannot satisfy this
        // one.
        std::string error;
        EXPECT_FALSE(Parse(dir, text, &error)) << text;
        EXPECT_EQ(error, message);
    }
}

}  // namespace

namespace {

TEST(ScenarioFile, SyntaxErrorsAndMissingInputsStopItBeforeTheRunAndLateShotsAreWarnedOf) {
    kestro::test::TempDir dir;
    // With the folder present, the camera cases get past the content check and fail on their own
    // field.
    std::filesystem::create_directories(dir.path() / "site");
    // The text is no image, yet the file serves below as a valid camera_picture: loading checks
    // that it exists, not that it decodes.
    ASSERT_TRUE(platform::WriteTextFileAtomic(dir.path() / "room.png", "not looked at before the run"));
    const std::pair<const char*, const char*> refused[] = {
        {"{\"content\": \"site\",\n  \"until\" 5}", "$: not valid JSON at line 2, column 11"},
        {R"({"content": "nowhere"})", "$.content: no such file or folder: "},
        {R"({"content": "room.png"})", "$.content: not a folder: "},
        {R"({"content": "site", "camera_picture": "hall.png"})", "$.camera_picture: no such file or folder: "},
        {R"({"content": "site", "camera_feed": "clips/pages.mp4"})", "$.camera_feed: no such file or folder: "},
    };
    for (const auto& [text, message] : refused) {
        std::string error;
        EXPECT_FALSE(Parse(dir, text, &error)) << text;
        // Only the start is compared, because several messages go on after the colon with text
        // that the table leaves open.
        EXPECT_TRUE(error.starts_with(message)) << error;
    }

    const auto file = dir.path() / "late.json";
    ASSERT_TRUE(platform::WriteTextFileAtomic(
        file, R"({"content": "site", "camera_picture": "room.png", "until": 10, "shots": [12, 4, 10]})"));
    std::string error;
    std::vector<std::string> warnings;
    // A late shot does not refuse the file: the scenario loads, and the problem is reported
    // through the third argument. Of the shots at 12, 4 and 10 s, only the first lies beyond the
    // end at 10.
    const auto s = host::LoadScenario(file, &error, &warnings);
    ASSERT_TRUE(s) << error;
    // The last frame lands on `until`, so a shot there is still taken.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "$.shots: the shot at 12 s falls after the run ends (until 10 s) and is never taken"}));
}

}  // namespace

namespace {

TEST(ScenarioFile, EveryActionIsReadIntoItsOwnTypeAndMistakesNameTheirField) {
    kestro::test::TempDir dir;
    std::string error;
    std::vector<std::string> warnings;
    const auto file = dir.path() / "actions.json";
    // The events are deliberately out of order: "back" at 9 s is written first and must come out
    // last. Two keys, "shot" and "fro", are misspelt to draw warnings without stopping the load.
    ASSERT_TRUE(platform::WriteTextFileAtomic(file, R"({"content": ".", "camera_feed_loop": true,
        "launch_keys": {"scene_id": 1, "kestro_config": "${server}/c.json"},
        "shot": [3],
        "events": [
          {"at": 9, "key": "back"},
          {"at": 1, "planes_changed": 2},
          {"at": 2, "hit": {"position": [1, 2, 3], "distance": 4}},
          {"at": 3, "press": "NextButton"},
          {"at": 4, "touch": [10, 20], "for": 0.5},
          {"at": 5, "camera": {"euler": [0, 90, 0]}},
          {"at": 6, "marker_found": 1},
          {"at": 7, "marker_lost": 1},
          {"at": 8, "set_key": {"scene_id": 2}, "fro": 1}]})"));
    const auto s = host::LoadScenario(file, &error, &warnings);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->cameraFeedLoop);
    EXPECT_EQ(std::get<int>(s->launchKeys.at("scene_id")), 1);
    // The ${server} placeholder is still unreplaced after loading.
    EXPECT_EQ(std::get<std::string>(s->launchKeys.at("kestro_config")), "${server}/c.json");
    // Checked with ASSERT because the lines below index the events up to 7.
    ASSERT_EQ(s->events.size(), 9u);
    std::vector<std::string> names;
    for (const auto& e : s->events) names.push_back(host::ActionName(e.action));
    EXPECT_EQ(names, (std::vector<std::string>{"planes_changed", "hit", "press", "touch", "camera", "marker_found",
                                               "marker_lost", "set_key", "key"}))
        << "in time order";
    // Indexes from here on follow time order. std::get throws when the action holds another type,
    // so these lines check the type as well as the value.
    EXPECT_EQ(std::get<host::PlanesChanged>(s->events[0].action).count, 2);
    const auto& hit = std::get<host::Hit>(s->events[1].action);
    EXPECT_EQ(hit.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(hit.distance, 4.0f);
    EXPECT_EQ(std::get<host::Press>(s->events[2].action).control, "NextButton");
    EXPECT_EQ(std::get<host::Touch>(s->events[3].action).point, glm::vec2(10, 20));
    EXPECT_EQ(std::get<host::Touch>(s->events[3].action).holdFor, 0.5);
    EXPECT_EQ(std::get<host::CameraMove>(s->events[4].action).euler, glm::vec3(0, 90, 0));
    EXPECT_EQ(std::get<host::MarkerLost>(s->events[6].action).slot, 1);
    // This record is ninth in the file but eighth in time, so it is events[7] here while the
    // warning about its "fro" says $.events[8]. Warnings count positions as the author of the file
    // sees them.
    EXPECT_EQ(std::get<int>(std::get<host::SetKey>(s->events[7].action).value), 2);
    // A misspelt key is named with the key it most likely meant, in its own record.
    EXPECT_EQ(warnings, (std::vector<std::string>{R"($.events[8].fro: unknown key, ignored (did you mean "for"?))",
                                                  R"($.shot: unknown key, ignored (did you mean "shots"?))"}));

    // The texts are otherwise well formed, so the message can only come from the one mistake. An
    // integer and a fraction are told apart: scene_id may be 1, but 1.5 is refused as "a number".
    const std::pair<const char*, const char*> refused[] = {
        {R"({"content": ".", "events": [{"at": "soon", "press": "A"}]})",
         "$.events[0].at: expected a number, got a string"},
        {R"({"content": ".", "events": [{"press": "A"}]})", "$.events[0]: missing \"at\""},
        {R"({"content": ".", "events": [{"at": 1}]})", "$.events[0]: no action"},
        {R"({"content": ".", "events": [{"at": 1, "press": "A", "key": "back"}]})",
         "$.events[0]: more than one action"},
        {R"({"content": ".", "events": [{"at": 1, "touch": [1, 2, 3]}]})", "$.events[0].touch: expected [x, y]"},
        {R"({"content": ".", "events": [{"at": 1, "hit": {"position": [1, 2]}}]})",
         "$.events[0].hit.position: expected [x, y, z]"},
        {R"({"content": ".", "events": [{"at": 1, "key": "home"}]})", "$.events[0].key: only \"back\" is known"},
        {R"({"content": ".", "events": [{"at": 1, "set_key": {"a": 1, "b": 2}}]})",
         "$.events[0].set_key: expected {\"name\": value}"},
        {R"({"content": ".", "events": [{"at": 1, "set_key": {"a": true}}]})",
         "$.events[0].set_key.a: expected a string or an integer, got a boolean"},
        {R"({"content": ".", "launch_keys": {"scene_id": 1.5}})",
         "$.launch_keys.scene_id: expected a string or an integer, got a number"},
        {R"({"content": ".", "screen": [1080]})", "$.screen: expected [width, height] in pixels"},
        {R"({"content": ".", "fps": 0})", "$.fps: must be above 0"},
        {R"({"until": 3})", "$.content: missing"},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_FALSE(Parse(dir, text, &error)) << text;
        // A prefix match pins the path and the reason, and leaves open whether the loader adds
        // more, such as a list of known actions.
        EXPECT_TRUE(error.starts_with(message)) << error;
    }
}

}  // namespace

}  // namespace kestro::test
