#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/storage/sqlite_key_value_store.h"
#include "kestro/platform/storage/files.h"
#include "kestro/platform/storage/key_value_store.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

// Kills the desktop host with SIGKILL at many moments of a run that stores images and writes
// launch keys, and starts it again on the same data directory each time.
namespace {

using namespace scenario_runs;
namespace fs = std::filesystem;

constexpr int kCycles = 99;
// The crash scenario takes well under a second of wall time; kills spread over all of it.
constexpr double kFirstKillMs = 20.0;
constexpr double kKillSpanMs = 700.0;

pid_t StartHost(const fs::path& out, const fs::path& data, int port) {
    const std::string binary = KESTRO_HOST_BINARY;
    const std::string scenario = Source("scenarios/crash_cycle.json").string();
    const std::string outDir = out.string(), dataDir = data.string(), portText = std::to_string(port);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    const char* argv[] = {binary.c_str(), "run",           scenario.c_str(), "--out",          outDir.c_str(),
                          "--data",       dataDir.c_str(), "--port",         portText.c_str(), nullptr};
    ::execv(binary.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
}

struct CacheScan {
    std::vector<fs::path> images;       // at an image's address, decodes
    std::vector<fs::path> undecodable;  // at an image's address, does not decode
    int tempFiles = 0;                  // a write the kill cut short, beside its target
};

CacheScan ScanCache(const fs::path& data) {
    CacheScan scan;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(data / "headshots", ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        if (it->path().filename().string().starts_with(".")) {
            ++scan.tempFiles;
            continue;
        }
        const auto bytes = platform::ReadFileBytes(it->path());
        (bytes && backends::graphics::DecodeImage(*bytes) ? scan.images : scan.undecodable).push_back(it->path());
    }
    return scan;
}

// Files in the cache without decoding them: cheap enough to watch a running host with.
struct FileCounts {
    std::size_t images = 0;
    int tempFiles = 0;
};

FileCounts CountCacheFiles(const fs::path& data) {
    FileCounts counts;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(data / "headshots", ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        if (it->path().filename().string().starts_with(".")) ++counts.tempFiles;
        else ++counts.images;
    }
    return counts;
}

// Where in the run a kill lands: anywhere (launch keys, the splash, key writes, shutdown),
// a little after the run stored its first image, or the moment an image starts being written.
enum class Moment { AnyTime, WhileStoring, MidWrite };

bool Exited(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the host failed on its own";
    return true;
}

// Kills the host at the moment; true when the kill landed, false when the run had ended.
bool KillAt(pid_t pid, Moment moment, double fraction, const fs::path& data, std::size_t stored, int tempFiles) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto reached = [&] {
        if (moment == Moment::AnyTime)
            return duration<double, std::milli>(steady_clock::now() - start).count() >=
                   kFirstKillMs + fraction * kKillSpanMs;
        // A file being written shows as a temporary file, or as the image itself for a writer
        // that does not write beside it first.
        const auto counts = CountCacheFiles(data);
        return counts.images > stored || (moment == Moment::MidWrite && counts.tempFiles > tempFiles);
    };
    // A run that stores nothing never reaches the other moments; it runs to its end.
    while (!reached()) {
        if (Exited(pid)) return false;
        std::this_thread::sleep_for(microseconds(100));
    }
    if (moment == Moment::WhileStoring) std::this_thread::sleep_for(microseconds(static_cast<long>(fraction * 80000)));
    if (Exited(pid)) return false;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return true;
}

// Every value the crash scenario ever writes to each key: its launch keys, then its events.
struct WrittenValues {
    std::map<std::string, std::set<std::string>> texts;
    std::map<std::string, std::set<int>> ints;
};

WrittenValues ValuesWritten(const host::Scenario& scenario, const std::string& base) {
    WrittenValues written;
    auto note = [&](const std::string& key, const std::variant<std::string, int>& value) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            std::string replaced = *text;
            if (const auto at = replaced.find("${server}"); at != std::string::npos) replaced.replace(at, 9, base);
            written.texts[key].insert(replaced);
        } else if (const auto* number = std::get_if<int>(&value)) {
            written.ints[key].insert(*number);
        }
    };
    for (const auto& [key, value] : scenario.launchKeys) note(key, value);
    for (const auto& e : scenario.events)
        if (const auto* set = std::get_if<host::SetKey>(&e.action)) note(set->key, set->value);
    return written;
}

// Keys that held a value once must keep one; each must hold a value that was written.
int CheckStore(const fs::path& data, const WrittenValues& written, std::set<std::string>& seen) {
    // Killed before the host made its data directory (a slow start): nothing was stored yet.
    if (!fs::exists(data)) {
        EXPECT_TRUE(seen.empty()) << "the data directory went away after keys were stored";
        return static_cast<int>(seen.size());
    }
    std::string error;
    auto store = backends::storage::OpenSqliteKeyValueStore(data / "prefs.sqlite", &error);
    EXPECT_TRUE(store) << "the store does not open after a kill: " << error;
    if (!store) return 1;
    int wrong = 0;
    auto present = [&](const std::string& key) {
        if (store->HasKey(key)) {
            seen.insert(key);
            return true;
        }
        EXPECT_FALSE(seen.contains(key)) << key << " lost its value";
        wrong += seen.contains(key) ? 1 : 0;
        return false;
    };
    for (const auto& [key, values] : written.texts) {
        if (!present(key)) continue;
        const std::string value = store->GetString(key, "(not a text)");
        const bool known = values.contains(value);
        EXPECT_TRUE(known) << key << " holds a value never written: " << value;
        wrong += known ? 0 : 1;
    }
    for (const auto& [key, values] : written.ints) {
        if (!present(key)) continue;
        const int value = store->GetInt(key, INT_MIN);
        const bool known = values.contains(value);
        EXPECT_TRUE(known) << key << " holds a value never written: " << value;
        wrong += known ? 0 : 1;
    }
    return wrong;
}

// The address path an image file is stored for ("/portal/images/dome.jpg").
std::string AddressPath(const fs::path& file) {
    const std::string text = file.generic_string();
    const auto at = text.find("/portal/");
    return at == std::string::npos ? text : text.substr(at);
}

// A full run on the data directory: no undecodable file is taken as an image, each is fetched
// again and the loading completes; the images that decode come from the disk. Returns how
// many undecodable files were loaded as images.
int RunAgainAndCheck(const fs::path& out, const fs::path& data, int port, const std::vector<fs::path>& undecodable) {
    const auto before = ScanCache(data);
    const auto run = RunIn(LoadSample("crash_cycle.json"), out, data, port);
    EXPECT_EQ(run.port, port) << "the cache is keyed by address: the same port is needed";
    const auto& log = run.events;
    EXPECT_GE(HiddenAt(log, "LoadingScreen"), 0.0) << "every image is counted on the run after the crash";
    int loaded = 0;
    for (const auto& file : undecodable) {
        const std::string path = AddressPath(file);
        EXPECT_GE(FirstTime(log, "request", "path", path), 0.0) << path << " is fetched again";
        for (const auto& e : log.OfType("log")) {
            const std::string text = e["text"];
            if (text.starts_with("Loaded from disk: ") && text.ends_with(path)) ++loaded;
        }
    }
    EXPECT_EQ(loaded, 0) << "an undecodable file was taken as an image";
    EXPECT_EQ(CountRequestsUnder(log, "/portal/images/"), 10 - static_cast<int>(before.images.size()))
        << "the stored images that decode are not fetched";
    const auto after = ScanCache(data);
    EXPECT_TRUE(after.undecodable.empty());
    EXPECT_EQ(after.images.size(), 10u);
    return loaded;
}

TEST(CrashSafety, KillsMidRunNeverLeaveACorruptImageOrKeyBehind) {
    kestro::test::TempDir temp;
    const fs::path data = temp.path() / "data";
    const int port = PortOfItsOwn();
    ASSERT_GT(port, 0);
    const auto scenario = LoadSample("crash_cycle.json");
    const auto written = ValuesWritten(scenario, "https://127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(written.texts.empty());
    ASSERT_FALSE(written.ints.empty());

    std::mt19937 random(20261223);
    std::set<std::string> keysSeen;
    int kills = 0, duringStores = 0, cutWrites = 0, undecodableFound = 0, corruptLoaded = 0, wrongKeys = 0;
    std::size_t storedBefore = 0;
    int tempFilesBefore = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Golden-ratio steps spread the kill moments evenly over the run, in no fixed order.
        const double fraction = std::fmod(0.5 + cycle * 0.6180339887, 1.0);
        const auto moment = static_cast<Moment>(cycle % 3);
        const pid_t pid = StartHost(temp.path() / "out", data, port);
        ASSERT_GT(pid, 0);
        kills += KillAt(pid, moment, fraction, data, storedBefore, tempFilesBefore) ? 1 : 0;

        wrongKeys += CheckStore(data, written, keysSeen);
        const auto scan = ScanCache(data);
        // Killed while the cache was filling: some missing images stored, not all, or one cut.
        const bool cut = scan.tempFiles > tempFilesBefore;
        cutWrites += cut ? 1 : 0;
        duringStores += cut || (scan.images.size() > storedBefore && scan.images.size() < 10) ? 1 : 0;
        tempFilesBefore = scan.tempFiles;
        if (!scan.undecodable.empty()) {
            undecodableFound += static_cast<int>(scan.undecodable.size());
            corruptLoaded += RunAgainAndCheck(temp.path() / "check", data, port, scan.undecodable);
        }
        // Drop about half of the stored images, so the next run has images to store as well as
        // images to read back.
        storedBefore = 0;
        for (const auto& image : ScanCache(data).images)
            if (random() % 2 == 0) platform::DeleteFile(image);
            else ++storedBefore;
    }

    // The store and the cache after all kills, then files broken on purpose: a cut-off JPEG
    // and a PNG overwritten with noise must both be fetched again.
    wrongKeys += CheckStore(data, written, keysSeen);
    RunAgainAndCheck(temp.path() / "settle", data, port, {});
    std::vector<fs::path> broken;
    for (const auto& image : ScanCache(data).images) {
        const std::string name = image.filename().string();
        if (name != "dome.jpg" && name != "generate.png") continue;
        auto bytes = *platform::ReadFileBytes(image);
        if (name == "dome.jpg") bytes.resize(bytes.size() / 2);
        else std::fill(bytes.begin() + 16, bytes.end(), 0x5A);
        ASSERT_TRUE(platform::WriteFileAtomic(image, bytes));
        broken.push_back(image);
    }
    ASSERT_EQ(broken.size(), 2u);
    corruptLoaded += RunAgainAndCheck(temp.path() / "broken", data, port, broken);

    EXPECT_GE(kills, kCycles / 2) << "most runs must be killed, not finish";
    EXPECT_GE(duringStores, kCycles / 6) << "the kills must land while images are being stored";
    EXPECT_EQ(corruptLoaded, 0);
    EXPECT_EQ(wrongKeys, 0);
    std::cout << "[ crash safety ] " << kCycles << " cycles, " << kills << " killed mid-run, " << duringStores
              << " while images were being stored (" << cutWrites << " mid-write, " << tempFilesBefore
              << " cut-off temporary files left beside their images), " << undecodableFound
              << " undecodable images at an image's address, " << corruptLoaded << " corrupt entries loaded, "
              << wrongKeys << " keys with a value never written\n";
}

}  // namespace

}  // namespace kestro::test
