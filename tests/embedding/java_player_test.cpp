// A Java host program drives libkestro through com.kestro.player on the desktop JVM, against
// the sample content served over HTTPS.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "content_server/content_server.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;

struct JavaRun {
    // Stays -1 when the pipe cannot be opened; an exited process reports 0 to 255, so the two
    // cannot be confused.
    int exitCode = -1;
    std::string output;
};

// Runs PlayerTour in a child JVM through the shell and blocks until it ends. The paths are wrapped
// in single quotes so that spaces in them survive, and 2>&1 puts stack traces into the same output
// the tests search.
JavaRun RunTour(const std::string& mode, const kestro::content::ContentServer& server, const fs::path& data) {
    const fs::path source = KESTRO_SOURCE_DIR;
    const std::string classPath = std::string(KESTRO_PLAYER_JAR) + ":" + KESTRO_JAVA_CLASSES + ":" + KESTRO_PLAYER_TEST_CLASSES;
    const std::string command = std::string("'") + KESTRO_JAVA + "' -Xrs -Dkestro.library='" + KESTRO_LIBRARY +
                                "' -cp '" + classPath + "' com.kestro.playertest.PlayerTour " + mode + " '" +
                                server.baseUrl() + "' '" + server.caFile().string() + "' '" + data.string() + "' '" +
                                (source / "content" / "packaged").string() + "' '" +
                                (source / "content" / "camera.jpg").string() + "' 2>&1";
    JavaRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // The loop has read to end of file before this waits for the child, so the output is complete
    // when the status is taken.
    const int status = pclose(pipe);
    // Follows the shell's convention: exit(3) gives 3, while death by signal 11 gives 128 + 11 =
    // 139, so a crash is never taken for success.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

class JavaPlayer : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef KESTRO_SANITIZE
        // Skipping in SetUp also keeps the test body from running, so no JVM is started.
        GTEST_SKIP() << "a sanitized libkestro cannot be loaded into a JVM that was not started with its runtime";
#endif
        server_.ServeDirectory("/", fs::path(KESTRO_SOURCE_DIR) / "content");
    }

    // The framework builds a fixture for each test, so request counts and the data directory start
    // empty every time.
    kestro::content::ContentServer server_{kestro::content::ContentServer::Options{}};
    kestro::test::TempDir data_;
};

TEST_F(JavaPlayer, ThePortalTourReachesTheHostsListenerAndAnalytics) {
    const auto run = RunTour("portal", server_, data_.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PASS"), std::string::npos) << run.output;
    // A JVM can exit with 0 although a thread other than the main one died of an exception, so the
    // text is searched as well.
    EXPECT_EQ(run.output.find("Exception in thread"), std::string::npos) << run.output;
    EXPECT_GE(server_.CountRequests("/portal/config.json"), 1);
    EXPECT_TRUE(fs::exists(data_.path() / "gallery")) << "the gallery file lies in the module's data directory";
}

TEST_F(JavaPlayer, TheHuntStartsAndBackHandsControlBack) {
    const auto run = RunTour("hunt", server_, data_.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PASS"), std::string::npos) << run.output;
    EXPECT_GE(server_.CountRequests("/program/config.json"), 1);
}

}  // namespace

}  // namespace kestro::test
