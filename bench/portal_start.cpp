#include <chrono>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "host/scenario.h"
#include "host/session.h"
#include "platform/http/http_client.h"
#include "support/test_server.h"
#include "support/test_world.h"

namespace {

host::Scenario PortalStart() {
    std::string error;
    auto scenario = host::LoadScenario(std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json", &error);
    scenario->events.clear();
    scenario->until = 5.0;
    return *scenario;
}

// Seconds from the portal scene's load to its loading screen hidden, in the run's own time
// (the host keeps it in step with the clock while requests are outstanding).
double LoadingTime(const host::EventLog& log) {
    double loaded = -1.0;
    for (const auto& e : log.entries()) {
        if (e["type"] == "scene" && e["index"] == 1) loaded = e["t"];
        if (e["type"] == "screen" && e["name"] == "LoadingScreen" && e["alpha"].get<double>() < 0.5 && loaded >= 0)
            return e["t"].get<double>() - loaded;
    }
    return -1.0;
}

void RunStarts(benchmark::State& state, bool warm) {
    const host::Scenario scenario = PortalStart();
    kestro::test::TempDir out;
    host::RunOptions options;
    options.outDir = out.path();
    options.dataDir = out.path() / "data";
    int port = 0;
    if (warm) {
        const auto first = host::RunScenario(scenario, options);
        port = first.port;
    }
    double loading = 0.0;
    double requests = 0.0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            std::filesystem::remove_all(options.dataDir);
            state.ResumeTiming();
        }
        options.port = port;
        const auto result = host::RunScenario(scenario, options);
        loading += LoadingTime(result.events);
        requests += static_cast<double>(result.events.OfType("request").size());
    }
    state.counters["loading_s"] = benchmark::Counter(loading, benchmark::Counter::kAvgIterations);
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
}

void BM_PortalStartCold(benchmark::State& state) { RunStarts(state, false); }
void BM_PortalStartWarm(benchmark::State& state) { RunStarts(state, true); }

// The same eleven files fetched in parallel with the bare client, no module around it.
void BM_BareParallelFetch(benchmark::State& state) {
    kestro::test::TestServer server;
    server.ServeDirectory("/", std::filesystem::path(KESTRO_SOURCE_DIR) / "content");
    engine::HttpClientOptions clientOptions;
    clientOptions.caBundlePath = server.caFile().string();
    auto client = engine::MakeCurlHttpClient(clientOptions);
    const char* files[] = {"/portal/config.json", "/portal/images/headline.png", "/portal/images/generate.png",
                           "/portal/images/capture.png", "/portal/images/sponsor.png", "/portal/images/door.png",
                           "/portal/images/dome.jpg", "/portal/images/splash/iphone67.png",
                           "/portal/images/instructions/iphone67.png", "/portal/images/hotspots/stand.png",
                           "/portal/images/hotspots/trophy.png"};
    for (auto _ : state) {
        std::vector<std::shared_ptr<engine::HttpRequest>> requests;
        for (const char* file : files) {
            engine::HttpRequestOptions request;
            request.url = server.baseUrl() + file;
            requests.push_back(client->Send(request));
        }
        while (std::any_of(requests.begin(), requests.end(), [](const auto& r) { return !r->isDone(); })) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            client->Poll();
        }
    }
    state.counters["requests"] = static_cast<double>(std::size(files));
}

BENCHMARK(BM_PortalStartCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PortalStartWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareParallelFetch)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
