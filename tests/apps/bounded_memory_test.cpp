// The desktop host under an address-space limit, served bodies far larger than the limit:
// the run ends cleanly, the module says which limit stopped the transfer, and nothing it
// writes grows with the body.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/storage/files.h"
#include "scenario_runs.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using scenario_runs::Source;

constexpr rlim_t kAddressSpace = 2ull << 30;
// The host's threads reserve most of 2 GB of address space before a picture is decoded (each
// thread's stack, and an allocator arena for each of the threads that allocate at once, which
// grow in number on a loaded machine: the runs with pictures keep them to a few). Pictures get
// the rest of 4 GB, many times their budget and far below the 10 GB they would take unbounded.
constexpr rlim_t kPicturesAddressSpace = 4ull << 30;
constexpr std::uintmax_t kGigabyte = 1ull << 30;

struct LimitedRun {
    int status = -1;
    long peakKilobytes = 0;  // the child's largest resident set
};

// Runs kestro-host on the scenario with RLIMIT_AS set in the child; its exit status and peak memory.
LimitedRun RunMeasured(const fs::path& scenario, const fs::path& out, rlim_t addressSpace = kAddressSpace) {
    const std::string binary = KESTRO_HOST_BINARY;
    const std::string scenarioText = scenario.string(), outText = out.string();
    const std::string account = (out / "account.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{addressSpace, addressSpace};
        ::setenv("MALLOC_ARENA_MAX", "4", 1);
        ::setrlimit(RLIMIT_AS, &limit);
        const int file = ::open(account.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        const char* argv[] = {binary.c_str(), "run", scenarioText.c_str(), "--out", outText.c_str(), "--port", "0",
                              nullptr};
        ::execv(binary.c_str(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

int RunLimited(const fs::path& scenario, const fs::path& out) { return RunMeasured(scenario, out).status; }

// The sample portal's content with its hotspots replaced by `count` of its own, each showing a
// picture of its own address (links to one flat picture of side `side`). The run lasts long
// enough for every picture to be answered on a loaded machine: virtual time keeps to the clock
// only while transfers are outstanding, and runs free once they are all in.
fs::path PortalWithHotspots(const fs::path& dir, int count, int side) {
    const fs::path content = dir / "content";
    fs::create_directories(content);
    fs::copy(Source("content/portal"), content / "portal", fs::copy_options::recursive);
    const fs::path pictures = content / "portal" / "images" / "many";
    fs::create_directories(pictures);
    engine::Texture flat(side, side);
    const auto png = backends::graphics::EncodePng(flat);
    std::ofstream(pictures / "flat.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    auto document = nlohmann::json::parse(*platform::ReadTextFile(content / "portal" / "config.json"));
    nlohmann::json hotspots = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const std::string name = std::to_string(i) + ".png";
        fs::create_symlink("flat.png", pictures / name);
        hotspots.push_back(
            {{"u", 0.5}, {"v", 0.5}, {"contentType", "image"}, {"imageURL", "${server}/portal/images/many/" + name}});
    }
    document["portal"]["hotspots"] = hotspots;
    std::ofstream(content / "portal" / "config.json") << document.dump();
    const fs::path scenario = dir / "many_hotspots.json";
    std::ofstream(scenario) << R"({
  "content": ")" << content.string()
                            << R"(",
  "launch_keys": {"scene_id": 1, "kestro_config": "${server}/portal/config.json"},
  "until": 300
})";
    return scenario;
}

// The log lines of the hotspot pictures that were downloaded and decoded.
int DecodedHotspotPictures(const std::string& events) {
    const std::string mark = "Downloading Image";
    int count = 0;
    for (auto at = events.find(mark); at != std::string::npos; at = events.find(mark, at + mark.size())) {
        const auto lineEnd = events.find('"', at);
        if (events.substr(at, lineEnd - at).find("/portal/images/many/") != std::string::npos) ++count;
    }
    return count;
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(BoundedMemory, HostRunsCleanlyUnderAMemoryLimitWhenTheConfigurationIsAGigabyte) {
#ifdef KESTRO_SANITIZE
    GTEST_SKIP() << "a sanitized host reserves more address space for its shadow memory than the limit allows";
#endif
    kestro::test::TempDir dir;
    const fs::path scenario = dir.path() / "huge_config.json";
    std::ofstream(scenario) << R"({
  "content": ")" << Source("content").string()
                            << R"(",
  "launch_keys": {"scene_id": 1, "kestro_config": "${server}/portal/config.json"},
  "until": 4,
  "server": {"/portal/config.json": {"body_bytes": )"
                            << kGigabyte << R"(}}
})";
    const fs::path out = dir.path() / "out";
    ASSERT_EQ(RunLimited(scenario, out), 0) << platform::ReadTextFile(out / "account.txt").value_or("");

    const auto events = platform::ReadTextFile(out / "events.jsonl");
    ASSERT_TRUE(events);
    EXPECT_NE(events->find("HTTP: Refused: the body of https://127.0.0.1:"), std::string::npos);
    EXPECT_NE(events->find("/portal/config.json announces 1073741824 bytes, over the limit of 16777216 for a "
                           "document (max_document_bytes); the transfer was stopped"),
              std::string::npos);
    EXPECT_LT(fs::file_size(out / "events.jsonl"), 1u << 20);
    // The module kept its loading screen up and asked for no image.
    EXPECT_EQ(events->find("/portal/images/"), std::string::npos);
}

// Documents naming far more pictures than a phone can hold: past the scene's budget they are
// left undecoded and logged, loading ends, and the host exits cleanly well inside the limit.
struct PictureFlood {
    const char* name;
    int hotspots;
    int side;
    std::string refusal;  // a part of the line for each picture left undecoded
    int leastRefused;
};

void PrintTo(const PictureFlood& c, std::ostream* out) { *out << c.name; }

class ManyPictures : public ::testing::TestWithParam<PictureFlood> {};

TEST_P(ManyPictures, StayWithinThePictureBudget) {
#ifdef KESTRO_SANITIZE
    GTEST_SKIP() << "a sanitized host reserves more address space for its shadow memory than the limit allows";
#endif
    const PictureFlood& c = GetParam();
    kestro::test::TempDir dir;
    const fs::path out = dir.path() / "out";
    const LimitedRun run = RunMeasured(PortalWithHotspots(dir.path(), c.hotspots, c.side), out, kPicturesAddressSpace);
    ::testing::Test::RecordProperty("peak_resident_kilobytes", std::to_string(run.peakKilobytes));
    std::cout << "peak resident memory: " << run.peakKilobytes << " kB\n";
    ASSERT_EQ(run.status, 0) << platform::ReadTextFile(out / "account.txt").value_or("");
    const auto events = platform::ReadTextFile(out / "events.jsonl");
    ASSERT_TRUE(events);
    // Every hotspot picture was taken up: decoded within the budget or left undecoded for it.
    const int refused = CountOf(*events, c.refusal);
    EXPECT_EQ(DecodedHotspotPictures(*events) + refused, c.hotspots) << refused << " refused";
    EXPECT_GE(refused, c.leastRefused);
    EXPECT_NE(events->find("Downloaded All Images"), std::string::npos) << "loading ended";
    EXPECT_LT(run.peakKilobytes, 1024 * 1024) << "peak resident memory in kB";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManyPictures,
    ::testing::Values(PictureFlood{"TenThousandDistinctHotspotPictures", 10000, 512,
                                   ".png (512x512 takes 1048576 bytes, more than is left of the budget of 268435456 "
                                   "bytes for the scene's pictures (max_texture_bytes)); counted as failed",
                                   9000},
                      // 64 MiB each: at most four fit in the budget.
                      PictureFlood{"TenPicturesAtTheSideLimit", 10, 4096,
                                   ".png (4096x4096 takes 67108864 bytes, more than is left of the budget of "
                                   "268435456 bytes for the scene's pictures (max_texture_bytes)); counted as failed",
                                   6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace kestro::test
