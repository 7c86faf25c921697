// Cold against warm launch of the portal texture cache: 50 images from the HTTPS fixture
// server, first into an empty data directory, then again from the disk store.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content_server/content_server.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/graphics/image_codec.h"
#include "kestro/portal/document/config.h"
#include "photo_png.h"
#include "portal_cache_world.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

// Each iteration calls RunLaunch twice on one fresh data directory. Every call builds its own
// PortalCacheWorld, so the second launch can load the files that the first one stored. The
// server's request log tells whether the second launch still went to the network, and the result
// becomes an error if it did or if a launch announced a wrong number of images.
constexpr int kImages = 50;
constexpr int kSide = 256;

struct Launch {
    double seconds = 0.0;
    int announced = 0;
};

// One launch: the scene starts, the document is announced, every image is asked for, and
// the frames run until the cache has all of them.
Launch RunLaunch(kestro::content::ContentServer& server, const std::filesystem::path& data) {
    PortalCacheWorld cache(server, data);
    // The clock starts once the world is built, so the world's construction counts in the
    // benchmark's own time but not in cold_ms or warm_ms.
    const auto start = std::chrono::steady_clock::now();
    Launch launch;
    cache.downloader->TotalImages = kImages;
    // Both handlers are added before the configuration is announced and the first image is asked
    // for, so that no announcement is missed.
    cache.downloader->ImageDownloadingDone.Add([&](const std::string&) { ++launch.announced; });
    bool all = false;
    cache.downloader->AllImagesDownloaded.Add([&] { all = true; });
    cache.AnnounceConfiguration();
    for (int i = 0; i < kImages; ++i) cache.Get(server.baseUrl() + "/img/" + std::to_string(i) + ".png");
    // If the Get calls already brought everything in, no frame is run. The outcome of TickUntil is
    // not looked at: the caller judges a launch by its announced count.
    if (!all) cache.world.TickUntil([&] { return all; }, 100000);
    launch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return launch;
}

void BM_ColdAgainstWarmLaunch(benchmark::State& state) {
    kestro::content::ContentServer server;
    // This must be set before RunLaunch builds a world. Settings::Current() outlives the
    // benchmark, hence the Clear at the end.
    engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile().string());
    for (int i = 0; i < kImages; ++i)
        server.ServeBytes("/img/" + std::to_string(i) + ".png", PhotoPng(kSide, i), "image/png");

    double cold = 0.0;
    double warm = 0.0;
    int warmRequests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Declared inside the loop, so each iteration begins with an empty directory; one kept
        // across iterations would make the next first launch warm.
        kestro::test::TempDir installation;
        const auto data = installation.path() / "data";
        server.ClearRequests();
        state.ResumeTiming();

        const Launch first = RunLaunch(server, data);
        const std::size_t coldRequests = server.Requests().size();
        const Launch second = RunLaunch(server, data);
        // Only requests logged after the first launch count: 50 before and 50 after add 0.
        warmRequests += static_cast<int>(server.Requests().size() - coldRequests);
        // The comparison is exact, so an image announced twice (51) fails just as a lost one (49)
        // does.
        if (first.announced != kImages || second.announced != kImages) {
            state.SkipWithError("a launch did not get every image");
            break;
        }
        cold += first.seconds;
        warm += second.seconds;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cold_ms"] = cold / runs * 1e3;
    state.counters["warm_ms"] = warm / runs * 1e3;
    // A cold total of 600 ms against a warm one of 150 ms gives 4.
    state.counters["cold_over_warm"] = warm > 0.0 ? cold / warm : 0.0;
    state.counters["warm_requests"] = warmRequests;
    if (warmRequests != 0) state.SkipWithError("the warm launch made requests");
    engine::Settings::Current().Clear();
}

BENCHMARK(BM_ColdAgainstWarmLaunch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
