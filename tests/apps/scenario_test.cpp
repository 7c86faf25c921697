#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/scenario.h"
#include "platform/storage/files.h"
#include "support/test_world.h"

namespace {

std::optional<host::Scenario> Parse(const kestro::test::TempDir& dir, const std::string& text, std::string* error) {
    const auto file = dir.path() / "scenario.json";
    EXPECT_TRUE(engine::WriteTextFileAtomic(file, text));
    return host::LoadScenario(file, error);
}

TEST(ScenarioFile, ServerRulesReadEveryFaultAndTheRunCanDistrustItsCa) {
    kestro::test::TempDir dir;
    std::string error;
    const auto s = Parse(dir, R"({"content": ".", "untrusted_ca": true, "server": {
        "/a.json": {"status": 500, "delay_ms": 250},
        "/b.png": {"cut_off": true},
        "/c.png": {"garbage": true},
        "/d.json": {"never_answer": true}}})", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->untrustedCa);
    ASSERT_EQ(s->server.size(), 4u);
    const auto& a = s->server.at("/a.json");
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.delayMs, 250);
    EXPECT_FALSE(a.cutOff || a.garbage || a.neverAnswer);
    EXPECT_TRUE(s->server.at("/b.png").cutOff);
    EXPECT_TRUE(s->server.at("/c.png").garbage);
    EXPECT_TRUE(s->server.at("/d.json").neverAnswer);

    const auto plain = Parse(dir, R"({"content": "."})", &error);
    ASSERT_TRUE(plain) << error;
    EXPECT_FALSE(plain->untrustedCa);
}

TEST(ScenarioFile, AFaultThatIsNotTrueOrFalseIsRefusedByItsPath) {
    kestro::test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {R"({"content": ".", "server": {"/a": {"cut_off": 1}}})", "$.server./a.cut_off: expected true or false"},
        {R"({"content": ".", "server": {"/a": {"garbage": "yes"}}})", "$.server./a.garbage: expected true or false"},
        {R"({"content": ".", "server": {"/a": {"never_answer": null}}})", "$.server./a.never_answer: expected true or false"},
        {R"({"content": ".", "untrusted_ca": "true"})", "$.untrusted_ca: expected true or false"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(Parse(dir, text, &error)) << text;
        EXPECT_EQ(error, message);
    }
}

}  // namespace

namespace {

TEST(ScenarioFile, SyntaxErrorsAndMissingInputsStopItBeforeTheRunAndLateShotsAreWarnedOf) {
    kestro::test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "site");
    ASSERT_TRUE(engine::WriteTextFileAtomic(dir.path() / "room.png", "not looked at before the run"));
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
        EXPECT_TRUE(error.starts_with(message)) << error;
    }

    const auto file = dir.path() / "late.json";
    ASSERT_TRUE(engine::WriteTextFileAtomic(
        file, R"({"content": "site", "camera_picture": "room.png", "until": 10, "shots": [12, 4, 10]})"));
    std::string error;
    std::vector<std::string> warnings;
    const auto s = host::LoadScenario(file, &error, &warnings);
    ASSERT_TRUE(s) << error;
    // The last frame lands on `until`, so a shot there is still taken.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "$.shots: the shot at 12 s falls after the run ends (until 10 s) and is never taken"}));
}

}  // namespace
