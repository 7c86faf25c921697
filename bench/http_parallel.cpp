// 20 GETs started at once against the HTTPS fixture, each answered after 100 ms. With the
// transfers running in the background they finish in about one delay, not twenty.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/http/http_client.h"
#include "support/test_server.h"

namespace {

constexpr int kRequests = 20;
constexpr int kDelayMs = 100;

void BM_ParallelDelayedGets(benchmark::State& state) {
    kestro::test::TestServer server;
    kestro::test::Response response;
    response.body = R"({"ok":true})";
    response.delayMs = kDelayMs;
    server.Serve("/slow", response);

    engine::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    auto client = engine::MakeCurlHttpClient(options);

    double totalSeconds = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<engine::HttpRequest>> requests;
        for (int i = 0; i < kRequests; ++i) {
            engine::HttpRequestOptions requestOptions;
            requestOptions.url = server.baseUrl() + "/slow?i=" + std::to_string(i);
            requests.push_back(client->Send(requestOptions));
        }
        const auto deadline = started + std::chrono::seconds(10);
        while (client->InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
            client->Poll();  // a frame loop without rendering: poll, short pause
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        for (const auto& request : requests) failures += request->succeeded() ? 0 : 1;
    }
    const double meanMs = totalSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = meanMs;
    state.counters["ratio_to_one_delay"] = meanMs / kDelayMs;
    state.counters["failures"] = failures;
    if (failures > 0) state.SkipWithError("some requests failed");
}

BENCHMARK(BM_ParallelDelayedGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
