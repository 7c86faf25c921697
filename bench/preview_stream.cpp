// Frames a viewer of the live preview receives per second, as the author sees them: the module
// runs in real time at 30 frames a second, drawn with OpenGL, each frame read back, encoded as
// JPEG on the preview's worker and sent down the page's multipart stream. Beside it, the frames
// the module drew in the same time (the most the viewer could get). Arguments: screen size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

#include "host/preview.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

using namespace std::chrono_literals;

void Post(httplib::Client& client, const std::string& path, const std::string& body) {
    client.Post(path.c_str(), body, "application/json");
}

void BM_PreviewStream(benchmark::State& state) {
    kestro::test::TempDir out;
    host::PreviewOptions options;
    options.source = std::filesystem::path(KESTRO_SOURCE_DIR) / "content";
    options.outDir = out.path();
    options.choices.width = static_cast<int>(state.range(0));
    options.choices.height = static_cast<int>(state.range(1));
    host::Preview preview(options);
    std::string error;
    if (!preview.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Into the dome, where drawing costs most: past the instructions, planes, the portal, walk in.
    httplib::Client client("127.0.0.1", preview.port());
    std::this_thread::sleep_for(4s);
    Post(client, "/action", R"({"press": "NextButton"})");
    std::this_thread::sleep_for(1s);
    Post(client, "/action", R"({"planes_changed": 2})");
    std::this_thread::sleep_for(1s);
    Post(client, "/action", R"({"press": "OpenPortalButton"})");
    std::this_thread::sleep_for(2s);
    Post(client, "/action", R"({"camera": {"position": [0, 1, 3], "euler": [0, 0, 0]}})");
    std::this_thread::sleep_for(1s);

    for (auto _ : state) {
        std::atomic<long> received{0};
        std::atomic<long> bytes{0};
        std::atomic<bool> stop{false};
        std::thread viewer([&] {
            httplib::Client stream("127.0.0.1", preview.port());
            std::string tail;
            stream.Get("/frames", [&](const char* data, std::size_t size) {
                // Count the part headers, also when one is split between two reads.
                std::string text = tail + std::string(data, size);
                for (auto at = text.find("Content-Type: image/jpeg"); at != std::string::npos;
                     at = text.find("Content-Type: image/jpeg", at + 1))
                    ++received;
                tail = text.substr(text.size() > 32 ? text.size() - 32 : 0);
                bytes += static_cast<long>(size);
                return !stop;
            });
        });
        std::this_thread::sleep_for(500ms);  // connected and receiving
        const long drawnBefore = preview.frames().offered();
        const long receivedBefore = received;
        const long bytesBefore = bytes;
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(5s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long frames = received - receivedBefore;
        state.counters["received_fps"] = static_cast<double>(frames) / seconds;
        state.counters["drawn_fps"] = static_cast<double>(preview.frames().offered() - drawnBefore) / seconds;
        state.counters["kB_per_frame"] = frames ? static_cast<double>(bytes - bytesBefore) / frames / 1000.0 : 0.0;
        state.SetIterationTime(seconds);
        stop = true;
        viewer.join();
    }
    preview.Stop();
}

BENCHMARK(BM_PreviewStream)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
