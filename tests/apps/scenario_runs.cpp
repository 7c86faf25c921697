/*
 * Prepares scenarios, runs them through the host and reads facts back out of the event log. A test
 * gets a host::Scenario from LoadSample or PortalWithHeadlineAt, hands it to RunIn, and puts the
 * resulting log to the query functions, which scan it from the start. Problems in loading or
 * running are recorded as gtest failures while a value is still returned, so the caller goes on
 * after them. The cache directory is redirected during static initialisation, before a test body
 * can start the host.
 */
#include "scenario_runs.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kestro/platform/storage/files.h"

namespace kestro::scenario_runs {

namespace {
// The host keeps what it served per content folder in the user's cache; the tests keep theirs in the build.
const bool kTestCache = [] { return ::setenv("XDG_CACHE_HOME", KESTRO_TEST_CACHE_DIR, 1) == 0; }();
}  // namespace

// KESTRO_SOURCE_DIR is fixed at compile time, so the result does not depend on the directory the
// tests are started from.
std::filesystem::path Source(const std::string& relative) {
    return std::filesystem::path(KESTRO_SOURCE_DIR) / relative;
}

// A candidate counts as free when a loopback bind to it succeeds. The probe socket is closed
// before returning, so that the host can bind the port itself.
int PortOfItsOwn() {
    // Below 32768, where Linux never hands out ephemeral ports; random so parallel tests differ.
    std::random_device seed;
    std::uniform_int_distribution<int> pick(20000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(seed);
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(sock);
        if (free) return port;
    }
    // Reached after 200 draws without a successful bind. The 0 returned is also RunIn's default
    // port, so the recorded failure is what tells the two apart.
    ADD_FAILURE() << "no free port below 32768";
    return 0;
}

host::Scenario LoadSample(const std::string& file) {
    std::string error;
    auto scenario = host::LoadScenario(Source("scenarios") / file, &error);
    if (!scenario) {
        ADD_FAILURE() << file << ": " << error;
        return {};
    }
    return *scenario;
}

// The copy overwrites nothing, so dir must exist and must not already hold these content files;
// otherwise the copy throws.
host::Scenario PortalWithHeadlineAt(const std::string& url, const std::filesystem::path& dir) {
    const auto content = dir / "content";
    std::filesystem::copy(Source("content"), content, std::filesystem::copy_options::recursive);
    auto config = nlohmann::json::parse(*platform::ReadTextFile(content / "portal/config.json"));
    config["portal"]["headline"] = url;
    EXPECT_TRUE(platform::WriteTextFileAtomic(content / "portal/config.json", config.dump(2)));
    auto scenario = LoadSample("portal_tour.json");
    // The loaded scenario still points at the shared content; without this line the run would not
    // see the edited config.
    scenario.content = content;
    scenario.until = 4.5;
    scenario.events.clear();
    return scenario;
}

host::RunResult RunIn(const host::Scenario& scenario, const std::filesystem::path& out,
                      const std::filesystem::path& data, int port, std::ostream* account) {
    host::RunOptions options;
    options.outDir = out;
    options.dataDir = data;
    options.port = port;
    options.account = account;
    auto result = host::RunScenario(scenario, options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

// The field is compared only when it is present and a string, so a number never matches. The
// presence check has to come first, because reading a missing key of a const JSON object is
// undefined.
double FirstTime(const host::EventLog& log, const std::string& type, const std::string& field,
                 const std::string& value) {
    for (const auto& e : log.entries()) {
        if (e["type"] != type) continue;
        if (field.empty() || (e.contains(field) && e[field].is_string() && e[field].get<std::string>() == value))
            return e["t"].get<double>();
    }
    return -1.0;
}

double HiddenAt(const host::EventLog& log, const std::string& screen) {
    for (const auto& e : log.OfType("screen"))
        if (e["name"] == screen && e["alpha"].get<double>() < 0.5) return e["t"].get<double>();
    return -1.0;
}

int CountRequestsUnder(const host::EventLog& log, const std::string& prefix) {
    int n = 0;
    for (const auto& e : log.OfType("request"))
        if (e["path"].get<std::string>().starts_with(prefix)) ++n;
    return n;
}

// The status of the response is not looked at, so an error response counts too. A response at time
// 0 counts, since only a negative time means none.
bool Answered(const host::EventLog& log, const std::string& path) {
    return FirstTime(log, "response", "path", path) >= 0.0;
}

bool Logged(const host::EventLog& log, const std::string& fragment) {
    for (const auto& e : log.OfType("log"))
        if (e["text"].get<std::string>().find(fragment) != std::string::npos) return true;
    return false;
}

std::string MarkerOutcome(const host::EventLog& log, const std::string& action, int slot) {
    for (const auto& e : log.OfType("action"))
        if (e["action"] == action && e["slot"] == slot) return e["outcome"];
    return "(no such action)";
}

}  // namespace kestro::scenario_runs

namespace kestro::scenario_runs {

// A pixel differs when red, green or blue is more than 24 apart: 100 against 124 is the same, 100
// against 125 is not. Alpha is ignored. The count comes from a alone and must be above zero for
// the division.
double DifferentShare(const engine::Texture& a, const engine::Texture& b) {
    std::size_t different = 0;
    const std::size_t count = static_cast<std::size_t>(a.width()) * a.height();
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels()[i * 4 + c]) - int(b.pixels()[i * 4 + c])) > 24) {
                ++different;
                // One channel is enough; going on would count the same pixel up to three times.
                break;
            }
    return static_cast<double>(different) / static_cast<double>(count);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A last look catches what came true during the final sleep, and gives a limit of zero one
    // check.
    return done();
}

}  // namespace kestro::scenario_runs
