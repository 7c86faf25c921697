#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// Every sample scenario runs with a sign-on ticket and a signing key set; neither may show up
// in a log line, the account, the event log or any file the run wrote. The ticket goes only
// to the server, in its request header.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

const std::string kTicket = "tkt-5Qe8w2ZrLmX0vB7nJcYh3sDf";
const std::string kSigningKey = "Kx9vR2mQ7pLw4tZc8nYb1hGd6sFj3aUe5oWi0rTq";  // 40 characters

std::vector<fs::path> SampleScenarios() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Source("scenarios")))
        if (entry.path().extension() == ".json") files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// The host's own launch-key store (with its journal files): the host app put the ticket there.
bool IsHostKeyStore(const fs::path& file) { return file.filename().string().starts_with("prefs.sqlite"); }

void ExpectNoSecret(const std::string& where, const std::string& text) {
    EXPECT_EQ(text.find(kTicket), std::string::npos) << "the ticket is in " << where;
    EXPECT_EQ(text.find(kSigningKey), std::string::npos) << "the signing key is in " << where;
}

TEST(Secrets, NoSampleScenarioWritesTheTicketOrTheSigningKeyAnywhere) {
    ASSERT_EQ(kSigningKey.size(), 40u);
    const auto scenarios = SampleScenarios();
    ASSERT_FALSE(scenarios.empty());
    int ticketsSent = 0;
    for (const auto& file : scenarios) {
        SCOPED_TRACE(file.string());
        host::Scenario scenario = LoadSample(file.string());
        scenario.launchKeys["sso_ticket"] = kTicket;
        scenario.settings["signing_key"] = kSigningKey;
        kestro::test::TempDir out;
        std::ostringstream account;
        host::RunOptions options;
        options.outDir = out.path();
        options.account = &account;
        const auto run = host::RunScenario(scenario, options);
        ASSERT_TRUE(run.ok) << run.error;

        for (const auto& e : run.events.OfType("log")) ExpectNoSecret("the log line " + e.dump(), e["text"]);
        ExpectNoSecret("the account", account.str());
        int filesRead = 0;
        for (const auto& entry : fs::recursive_directory_iterator(out.path())) {
            if (!entry.is_regular_file() || IsHostKeyStore(entry.path())) continue;
            const auto bytes = platform::ReadFileBytes(entry.path());
            ASSERT_TRUE(bytes) << entry.path();
            ExpectNoSecret(entry.path().string(), std::string(bytes->begin(), bytes->end()));
            ++filesRead;
        }
        EXPECT_GE(filesRead, 2) << "events.jsonl and timeline.svg at least";
        for (const auto& e : run.events.OfType("request"))
            if (e["headers"].contains("X-Ombrix-Ticket")) {
                EXPECT_EQ(e["headers"]["X-Ombrix-Ticket"], "[redacted]");
                ++ticketsSent;
            }
    }
    EXPECT_GT(ticketsSent, 0) << "the hunt sends the ticket to its profile server";
}

}  // namespace

}  // namespace kestro::test
