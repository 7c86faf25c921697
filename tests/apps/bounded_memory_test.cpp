// The desktop host under an address-space limit, served bodies far larger than the limit:
// the run ends cleanly, the module says which limit stopped the transfer, and nothing it
// writes grows with the body.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using scenario_runs::Source;

constexpr rlim_t kAddressSpace = 2ull << 30;
constexpr std::uintmax_t kGigabyte = 1ull << 30;

// Runs kestro-host on the scenario with RLIMIT_AS set in the child; its exit status.
int RunLimited(const fs::path& scenario, const fs::path& out) {
    const std::string binary = KESTRO_HOST_BINARY;
    const std::string scenarioText = scenario.string(), outText = out.string();
    const std::string account = (out / "account.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{kAddressSpace, kAddressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
        const int file = ::open(account.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        const char* argv[] = {binary.c_str(), "run", scenarioText.c_str(), "--out", outText.c_str(), "--port", "0", nullptr};
        ::execv(binary.c_str(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(BoundedMemory, HostRunsCleanlyUnderAMemoryLimitWhenTheConfigurationIsAGigabyte) {
#ifdef KESTRO_SANITIZE
    GTEST_SKIP() << "a sanitized host reserves more address space for its shadow memory than the limit allows";
#endif
    kestro::test::TempDir dir;
    const fs::path scenario = dir.path() / "huge_config.json";
    std::ofstream(scenario) << R"({
  "content": ")" << Source("content").string() << R"(",
  "launch_keys": {"scene_id": 1, "kestro_config": "${server}/portal/config.json"},
  "until": 4,
  "server": {"/portal/config.json": {"body_bytes": )" << kGigabyte << R"(}}
})";
    const fs::path out = dir.path() / "out";
    ASSERT_EQ(RunLimited(scenario, out), 0) << engine::ReadTextFile(out / "account.txt").value_or("");

    const auto events = engine::ReadTextFile(out / "events.jsonl");
    ASSERT_TRUE(events);
    EXPECT_NE(events->find("HTTP: Refused: the body of https://127.0.0.1:"), std::string::npos);
    EXPECT_NE(events->find("/portal/config.json announces 1073741824 bytes, over the limit of 16777216 for a "
                           "document (max_document_bytes); the transfer was stopped"),
              std::string::npos);
    EXPECT_LT(fs::file_size(out / "events.jsonl"), 1u << 20);
    // The module kept its loading screen up and asked for no image.
    EXPECT_EQ(events->find("/portal/images/"), std::string::npos);
}

}  // namespace

}  // namespace kestro::test
