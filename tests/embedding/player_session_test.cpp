/*
 * Exercises the session that stands between a host and the module: the host calls in, and the
 * session answers through a listener and through refusals. A refusal that tests false means that
 * the call was accepted. The fixture records the listener's calls in order, so the tests can tell
 * what reached the host, on which thread, and during which call.
 */
#include "kestro/embedding/player_session.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kestro/backends/desktop/recording_java_host.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

struct Recorder : embedding::PlayerListener {
    std::vector<std::string> calls;
    std::vector<engine::LogLine> lines;
    std::vector<std::thread::id> logThreads;
    void OnQuit() override { calls.push_back("quit"); }
    void OnOpenUrl(const std::string& url) override { calls.push_back("url " + url); }
    void OnSavedToGallery(const std::filesystem::path& file) override { calls.push_back("saved " + file.string()); }
    void OnShare(const std::filesystem::path& file, const std::string&) override {
        calls.push_back("share " + file.string());
    }
    void OnCameraPermissionNeeded() override { calls.push_back("camera"); }
    void OnLog(const engine::LogLine& line) override {
        lines.push_back(line);
        // Notes the delivering thread, which may differ from the thread that logged the line.
        logThreads.push_back(std::this_thread::get_id());
    }
};

class PlayerSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        session = embedding::PlayerSession::Open(dir.path() / "data", dir.path() / "packaged", java, listener, &error);
        ASSERT_TRUE(session) << error;
    }
    // The session is declared last and so destroyed first, while the directory, Java host and
    // listener it was opened with still exist.
    kestro::test::TempDir dir;
    backends::desktop::RecordingJavaHost java;
    Recorder listener;
    std::unique_ptr<embedding::PlayerSession> session;
};

TEST_F(PlayerSessionTest, LinesLoggedOnAnyThreadReachTheHostOnItsOwnAfterTheNextCall) {
    // Joining at once makes sure that the line has been logged before the listener is checked.
    std::thread([] { engine::LogWarning("from a worker"); }).join();
    EXPECT_TRUE(listener.lines.empty()) << "nothing is delivered outside a call of the host";
    ASSERT_FALSE(session->Start({}, 720, 1280));
    ASSERT_FALSE(listener.lines.empty());
    EXPECT_EQ(listener.lines.front().text, "from a worker");
    EXPECT_EQ(listener.lines.front().level, engine::LogLevel::Warning);
    for (auto id : listener.logThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(PlayerSessionTest, AHostThatNeverCallsInHoldsBackABoundedLog) {
    for (int i = 0; i < 1100; ++i) engine::Log("line " + std::to_string(i));
    ASSERT_FALSE(session->Start({}, 720, 1280));
    ASSERT_GE(listener.lines.size(), 1024u);
    EXPECT_EQ(listener.lines.front().text, "line 76") << "the oldest are dropped";
    EXPECT_EQ(listener.lines[1023].text, "line 1099");
}

TEST_F(PlayerSessionTest, TheStartAsksForTheCameraAndNoFrameOfTheModuleRunsUntilItIsGranted) {
    ASSERT_FALSE(session->Start({}, 720, 1280));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"camera"});
    bool ran = false;
    ASSERT_FALSE(session->Frame(1.0 / 30, &ran));
    // The frame call counts as run although the module has not started, which the scene of -1
    // shows.
    EXPECT_TRUE(ran);
    EXPECT_EQ(session->scene(), -1);
    ASSERT_FALSE(session->SetCameraPermission(true));
    EXPECT_EQ(session->scene(), 0);
    ASSERT_FALSE(session->Frame(1.0 / 30, &ran));
    EXPECT_TRUE(ran);
    // The question has been answered by now, so a second answer is misuse, even one that differs
    // from the first.
    const auto again = session->SetCameraPermission(false);
    EXPECT_EQ(again.kind, embedding::Refusal::Kind::Misuse) << again.message;
}

TEST_F(PlayerSessionTest, CallsOutOfOrderAreRefusedAsMisuse) {
    // Starts as true so that the check after the loop proves that the refused frame wrote false to
    // it.
    bool ran = true;
    // The list makes all five calls before the loop body first runs.
    for (const auto& refusal : {session->Frame(0.1, &ran), session->Back(), session->SurfaceDestroyed(),
                                session->SetCameraPermission(true), session->Touch(0, 0, {1, 1})}) {
        EXPECT_EQ(refusal.kind, embedding::Refusal::Kind::Misuse) << refusal.message;
        EXPECT_NE(refusal.message.find("call start first"), std::string::npos) << refusal.message;
    }
    EXPECT_FALSE(ran);
    // Action 4 is a bad argument even before the start, so the argument is judged ahead of the
    // order of calls.
    EXPECT_EQ(session->Touch(4, 0, {1, 1}).kind, embedding::Refusal::Kind::BadArgument);
    ASSERT_FALSE(session->Start({}, 720, 1280));
    EXPECT_EQ(session->Start({}, 720, 1280).kind, embedding::Refusal::Kind::Misuse);
}

}  // namespace

}  // namespace kestro::test
