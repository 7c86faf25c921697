// 20 GETs started at once against the HTTPS fixture, each answered after 100 ms. With the
// transfers running in the background they finish in about one delay, not twenty. And 10,000
// picture GETs started in one frame, as a portal with that many hotspots does: they queue
// behind the in-flight limit; the frame that sends them and every network step stay short.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "content_server/content_server.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/http/http_client.h"

namespace kestro::bench {

namespace {

// Both benchmarks drive the client from a single thread: they start a local content server, hand
// its CA bundle to a client, send a batch of GETs and then poll until nothing is in flight. The
// requests stay in a vector of shared pointers, so their outcome can be read once the clock has
// stopped. Each takes its own time with the steady clock and passes it to SetIterationTime, which
// needs the UseManualTime in the registrations. Server and client are built before the loop, so
// later iterations reuse the same client.
constexpr int kRequests = 20;
constexpr int kDelayMs = 100;

void BM_ParallelDelayedGets(benchmark::State& state) {
    kestro::content::ContentServer server;
    kestro::content::Response response;
    response.body = R"({"ok":true})";
    response.delayMs = kDelayMs;
    server.Serve("/slow", response);

    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    options.policy.maxTransfersInFlight = kRequests;  // all at once, whatever the default
    auto client = backends::http::MakeCurlHttpClient(options);

    double totalSeconds = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<platform::HttpRequest>> requests;
        for (int i = 0; i < kRequests; ++i) {
            platform::HttpRequestOptions requestOptions;
            requestOptions.url = server.baseUrl() + "/slow?i=" + std::to_string(i);
            requests.push_back(client->Send(requestOptions));
        }
        // The deadline counts from before the first Send. Twenty answers one after another would
        // take 20 x 100 ms = 2 s, so even a fully serial client has room to finish.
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
    // A batch done in 130 ms gives 1.3; requests answered strictly in turn would give about 20.
    state.counters["ratio_to_one_delay"] = meanMs / kDelayMs;
    state.counters["failures"] = failures;
    // Called after the loop, this stops no iteration early; it marks the whole result as an error,
    // so the times of failed requests do not pass as a measurement.
    if (failures > 0) state.SkipWithError("some requests failed");
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_TenThousandQueuedGets(benchmark::State& state) {
    kestro::content::ContentServer server;
    kestro::content::Response picture;
    // 20,000 bytes for each of 10,000 requests make 200 MB of bodies per iteration.
    picture.body = std::string(20000, 'p');
    picture.contentType = "image/png";
    server.Serve("/hotspot.png", picture);
    // maxTransfersInFlight keeps its default here, unlike in the benchmark above, because the
    // queue behind that limit is what is measured.
    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    auto client = backends::http::MakeCurlHttpClient(options);

    constexpr int kCount = 10000;
    double sendMs = 0, worstPollMs = 0;
    int failures = 0;
    std::string firstError;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<platform::HttpRequest>> requests;
        // Reserving up front keeps the vector's regrowth out of the send time.
        requests.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            platform::HttpRequestOptions requestOptions;
            requestOptions.url = server.baseUrl() + "/hotspot.png?i=" + std::to_string(i);
            requestOptions.kind = platform::BodyKind::Image;
            requests.push_back(client->Send(requestOptions));
        }
        sendMs += Ms(std::chrono::steady_clock::now() - started);
        while (client->InFlight() > 0) {
            const auto poll = std::chrono::steady_clock::now();
            client->Poll();
            // Only Poll is timed, not the pause after it. The maximum is kept across iterations
            // and not averaged, since one long step means one long frame.
            worstPollMs = std::max(worstPollMs, Ms(std::chrono::steady_clock::now() - poll));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(Ms(std::chrono::steady_clock::now() - started) / 1000.0);
        for (const auto& request : requests) {
            // The post-increment makes the comparison true for the first failure only: firstError
            // keeps that message while failures goes on counting.
            if (!request->succeeded() && failures++ == 0) firstError = request->error();
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["send_all_ms"] = sendMs / static_cast<double>(state.iterations());
    state.counters["worst_poll_ms"] = worstPollMs;
    // Linux reports ru_maxrss in KiB, hence the single division by 1024. It is the peak of the
    // whole process so far, so it includes whatever ran earlier.
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["failures"] = failures;
    if (failures > 0) state.SkipWithError(("some requests failed: " + firstError).c_str());
}

BENCHMARK(BM_ParallelDelayedGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK(BM_TenThousandQueuedGets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace kestro::bench

BENCHMARK_MAIN();
