// How the image cache's costs grow with the number of images: the portal texture cache with
// 10, 100 and 1,000 hotspot-sized pictures (time until all are in, the worst frame, memory),
// cold and warm, and the sample portal and hunt (every target slot in use) through the desktop
// host in picture mode, each next to the baseline of doing their pictures' decoding and
// encoding in the frame, as the loading frame used to.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content_server/content_server.h"
#include "host/scenario.h"
#include "host/session.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/images/image_store.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/storage/files.h"
#include "kestro/portal/document/config.h"
#include "photo_png.h"
#include "portal_cache_world.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 128;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The old loading frame's work for these files, all on the calling thread: decode, then encode
// again by extension for the disk copy. Returns the milliseconds taken.
double MainThreadDecodeAndEncode(const std::vector<fs::path>& files) {
    const auto start = Clock::now();
    for (const auto& file : files) {
        const auto texture = backends::graphics::LoadImageFile(file);
        if (!texture) continue;
        const auto copy = ImageExtension(file.string()) == ".png" ? backends::graphics::EncodePng(*texture)
                                                                  : backends::graphics::EncodeJpeg(*texture);
        benchmark::DoNotOptimize(copy.data());
    }
    return Ms(Clock::now() - start);
}

struct Launch {
    double startMs = 0.0;
    double worstFrameMs = 0.0;
    double residentGrowthMb = 0.0;
    double textureMb = 0.0;
    bool complete = false;
};

// When the document reaches the texture cache: at once, or after its fetch over a fresh
// connection, frames running meanwhile, as in a launch.
enum class Document { AtOnce, Fetched };

// One launch of a portal texture cache asking for every address at once; frames run until the
// cache has all of them.
Launch RunLaunch(kestro::content::ContentServer& server, const fs::path& data, int images,
                 Document document = Document::AtOnce) {
    PortalCacheWorld cache(server, data);
    Launch launch;
    const double residentBefore = ResidentMb();
    const auto start = Clock::now();
    cache.downloader->TotalImages = images;
    cache.downloader->AllImagesDownloaded.Add([&] { launch.complete = true; });
    if (document == Document::Fetched) {
        platform::HttpRequestOptions fetch;
        fetch.url = server.baseUrl() + "/config.json";
        const auto request = engine::Platform().http->Send(fetch);
        while (!request->isDone()) {
            const auto tick = Clock::now();
            cache.world.Tick();
            launch.worstFrameMs = std::max(launch.worstFrameMs, Ms(Clock::now() - tick));
            usleep(200);
        }
    }
    // The frame that asks for every image: a warm launch loads them all from disk in it.
    const auto asking = Clock::now();
    cache.AnnounceConfiguration();
    std::vector<std::string> urls;
    for (int i = 0; i < images; ++i) urls.push_back(server.baseUrl() + "/img/" + std::to_string(i) + ".png");
    // As the downloader does for the images a document names, before the scene asks for them.
    cache.downloader->ReadAheadFromDisk(urls);
    for (const std::string& url : urls) cache.Get(url);
    launch.worstFrameMs = std::max(launch.worstFrameMs, Ms(Clock::now() - asking));
    for (int frame = 0; frame < 100000 && !launch.complete; ++frame) {
        const auto tick = Clock::now();
        cache.world.Tick();
        launch.worstFrameMs = std::max(launch.worstFrameMs, Ms(Clock::now() - tick));
        if (!cache.world.Quiet()) usleep(500);
    }
    launch.startMs = Ms(Clock::now() - start);
    launch.residentGrowthMb = ResidentMb() - residentBefore;
    for (const auto& [url, texture] : Portal::ImageDownloader::SeverAssets)
        launch.textureMb += static_cast<double>(texture->bytesHeld()) / (1024.0 * 1024.0);
    return launch;
}

void BM_HotspotImages(benchmark::State& state, bool warm, Document document = Document::AtOnce) {
    const int images = static_cast<int>(state.range(0));
    kestro::content::ContentServer server;
    kestro::content::Response config;
    config.body = R"({"global":{"crc":"bench","useCache":true}})";
    config.contentType = "application/json";
    // A document over a mobile link: a quarter of a second.
    config.delayMs = document == Document::Fetched ? 250 : 0;
    server.Serve("/config.json", config);
    engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile().string());
    kestro::test::TempDir served;
    std::vector<fs::path> files;
    for (int i = 0; i < images; ++i) {
        const auto bytes = PhotoPng(kSide, i);
        server.ServeBytes("/img/" + std::to_string(i) + ".png", bytes, "image/png");
        files.push_back(served.path() / (std::to_string(i) + ".png"));
        platform::WriteFileAtomic(files.back(), bytes);
    }
    kestro::test::TempDir data;
    if (warm) RunLaunch(server, data.path(), images);
    Launch total;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            fs::remove_all(data.path() / "headshots");
            state.ResumeTiming();
        }
        const Launch launch = RunLaunch(server, data.path(), images, document);
        if (!launch.complete) {
            state.SkipWithError("not every image arrived");
            return;
        }
        total.startMs += launch.startMs;
        total.worstFrameMs = std::max(total.worstFrameMs, launch.worstFrameMs);
        total.residentGrowthMb += launch.residentGrowthMb;
        total.textureMb += launch.textureMb;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["start_ms"] = total.startMs / n;
    state.counters["start_ms_per_image"] = total.startMs / n / images;
    state.counters["worst_frame_ms"] = total.worstFrameMs;
    state.counters["rss_growth_MB"] = total.residentGrowthMb / n;
    state.counters["texture_MB"] = total.textureMb / n;
    state.counters["baseline_frame_ms"] = MainThreadDecodeAndEncode(files);
}

// 10, 100 and 1,000 hotspot pictures, each twice.
void ImageCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("images")->Arg(10)->Arg(100)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
}
void BM_HotspotImagesCold(benchmark::State& state) { BM_HotspotImages(state, false); }
void BM_HotspotImagesWarm(benchmark::State& state) { BM_HotspotImages(state, true); }
// The stored pictures are decoded from the scene's start, while the document is fetched.
void BM_HotspotImagesWarmDocumentFetched(benchmark::State& state) { BM_HotspotImages(state, true, Document::Fetched); }
BENCHMARK(BM_HotspotImagesCold)->Apply(ImageCounts);
BENCHMARK(BM_HotspotImagesWarm)->Apply(ImageCounts);
BENCHMARK(BM_HotspotImagesWarmDocumentFetched)->Apply(ImageCounts);

std::vector<fs::path> PicturesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = ImageExtension(entry.path().string());
        if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") files.push_back(entry.path());
    }
    return files;
}

// A sample scenario through the desktop host in picture mode, cold each time: the worst frame of
// the module's own logic over its first `seconds`, next to the frame the old code would have
// spent on its pictures.
void BM_SampleLoading(benchmark::State& state, const char* scenarioFile, const char* contentFolder, double seconds) {
    std::string error;
    auto scenario = host::LoadScenario(fs::path(KESTRO_SOURCE_DIR) / "scenarios" / scenarioFile, &error);
    if (!scenario) {
        state.SkipWithError(error.c_str());
        return;
    }
    scenario->events.clear();
    scenario->until = seconds;
    kestro::test::TempDir out;
    host::RunOptions options;
    options.outDir = out.path();
    double worst = 0.0, worstAt = 0.0, worstLoading = 0.0, median = 0.0;
    for (auto _ : state) {
        options.dataDir = out.path() / "data";
        fs::remove_all(options.dataDir);
        const auto result = host::RunScenario(*scenario, options);
        // The pictures' part of loading: from the first picture requested to the last answer.
        double picturesFrom = -1.0, picturesTo = -1.0;
        for (const auto& e : result.events.entries()) {
            const std::string path = e.value("path", "");
            const bool picture = path.ends_with(".png") || path.ends_with(".jpg") || path.ends_with(".jpeg");
            if (e["type"] == "request" && picture && picturesFrom < 0) picturesFrom = e["t"];
            if (e["type"] == "response") picturesTo = e["t"];
        }
        std::vector<double> frames;
        for (const auto& frame : result.frameTimes) {
            frames.push_back(frame.tickMs);
            if (frame.tickMs > worst) {
                worst = frame.tickMs;
                worstAt = frame.t;
            }
            // The frames that take up what arrived, a few after the last answer.
            if (frame.t >= picturesFrom && frame.t <= picturesTo + 0.2)
                worstLoading = std::max(worstLoading, frame.tickMs);
        }
        if (frames.empty()) continue;
        std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
        median = frames[frames.size() / 2];
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_frame_at_s"] = worstAt;
    state.counters["worst_picture_frame_ms"] = worstLoading;
    state.counters["median_frame_ms"] = median;
    state.counters["baseline_frame_ms"] = MainThreadDecodeAndEncode(
        PicturesUnder(fs::path(KESTRO_SOURCE_DIR) / "content" / contentFolder));
}

void BM_SamplePortalLoading(benchmark::State& state) {
    BM_SampleLoading(state, "portal_tour.json", "portal/images", 6.0);
}
void BM_SampleHuntLoading(benchmark::State& state) { BM_SampleLoading(state, "hunt.json", "program", 6.0); }
BENCHMARK(BM_SamplePortalLoading)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleHuntLoading)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
