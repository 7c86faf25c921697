#include <algorithm>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "host/scenario.h"
#include "host/session.h"
#include "support/test_world.h"

namespace {

// The sample portal tour drawn with OpenGL at a given screen size: the drawing per frame, the
// module's own work beside it, the longest frame, and the longest frame in the second after
// each capture (the snapshot is read back and encoded then).
void BM_PortalTourFrames(benchmark::State& state) {
    std::string error;
    auto scenario = host::LoadScenario(std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json", &error);
    scenario->screenWidth = static_cast<int>(state.range(0));
    scenario->screenHeight = static_cast<int>(state.range(1));
    scenario->shots.clear();
    std::vector<double> captures;
    for (const auto& e : scenario->events)
        if (const auto* press = std::get_if<host::Press>(&e.action); press && press->control == "CaptureButton")
            captures.push_back(e.at);
    kestro::test::TempDir out;
    host::RunOptions options;
    options.outDir = out.path();
    options.render = host::RenderMode::Gl;
    double render = 0, work = 0, longest = 0, longestCapture = 0, frames = 0;
    for (auto _ : state) {
        const auto result = host::RunScenario(*scenario, options);
        for (const auto& f : result.frameTimes) {
            render += f.renderMs;
            work += f.tickMs - f.renderMs;
            longest = std::max(longest, f.tickMs);
            for (double at : captures)
                if (f.t >= at && f.t < at + 1.0) longestCapture = std::max(longestCapture, f.tickMs - f.renderMs);
            ++frames;
        }
    }
    state.counters["render_ms"] = render / frames;
    state.counters["module_ms"] = work / frames;
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_capture_module_ms"] = longestCapture;
}
BENCHMARK(BM_PortalTourFrames)->Args({1080, 1920})->Args({540, 960})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
