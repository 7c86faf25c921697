#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "host/frame_timing.h"
#include "host/scenario.h"
#include "host/session.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

double TotalMs(const host::FrameTime& f) { return f.totalMs(); }

// The frames of the portal's start: the frame that builds the scene, the worst from then until
// its loading screen has gone, and the worst in the second after the portal is opened.
struct StartFrames {
    const host::FrameTime* build = nullptr;
    const host::FrameTime* loadingWorst = nullptr;
    const host::FrameTime* firstPortal = nullptr;
};

StartFrames StartOf(const std::vector<host::FrameTime>& frames, const host::EventLog& events) {
    long built = -1, loaded = -1;
    double opened = -1.0;
    for (const auto& entry : events.entries()) {
        const std::string type = entry.value("type", "");
        const std::string name = entry.value("name", "");
        if (type == "scene" && name == "Portal" && built < 0) built = entry.value("frame", -1L);
        if (type == "screen" && name == "LoadingScreen" && built >= 0 && loaded < 0 && entry.value("alpha", 1.0) <= 0.0)
            loaded = entry.value("frame", -1L);
        if (type == "press" && entry.value("control", "") == "OpenPortalButton" && opened < 0)
            opened = entry.value("t", -1.0);
    }
    StartFrames start;
    auto worse = [](const host::FrameTime*& worst, const host::FrameTime& f) {
        if (!worst || f.totalMs() > worst->totalMs()) worst = &f;
    };
    for (const auto& f : frames) {
        if (f.frame == built) start.build = &f;
        if (built >= 0 && f.frame > built && f.frame <= loaded) worse(start.loadingWorst, f);
        if (opened >= 0 && f.t >= opened && f.t < opened + 1.0) worse(start.firstPortal, f);
    }
    return start;
}

void Report(benchmark::State& state, const char* name, const host::FrameFigures& figures) {
    state.counters[std::string(name) + "_median_ms"] = figures.median;
    state.counters[std::string(name) + "_p99_ms"] = figures.p99;
    state.counters[std::string(name) + "_worst_ms"] = figures.worst;
}

// The sample portal tour drawn with OpenGL at a given screen size: per-frame figures (median,
// 99th percentile, worst) for the module's own work, scripted presses included, for the drawing
// and for the host's observer; the worst whole frame in the second after each capture, save and
// share, against the 33 ms budget, with the steady drawn frame (the median) as its baseline; the
// frame that builds the portal scene, the worst loading frame and the worst in the second after
// the portal opens, each also as a ratio to the steady frame; the label says what happened in
// each worst frame and lists the worst frame after each press and of the start.
void BM_PortalTourFrames(benchmark::State& state) {
    std::string error;
    auto scenario = host::LoadScenario(std::filesystem::path(KESTRO_SOURCE_DIR) / "scenarios" / "portal_tour.json",
                                       &error);
    scenario->screenWidth = static_cast<int>(state.range(0));
    scenario->screenHeight = static_cast<int>(state.range(1));
    scenario->shots.clear();
    struct Press {
        std::string control;
        double at;
    };
    std::vector<Press> snapshotPresses;
    for (const auto& e : scenario->events)
        if (const auto* press = std::get_if<host::Press>(&e.action);
            press &&
            (press->control == "CaptureButton" || press->control == "SaveButton" || press->control == "ShareButton"))
            snapshotPresses.push_back({press->control, e.at});
    kestro::test::TempDir out;
    host::RunOptions options;
    options.outDir = out.path();
    options.render = backends::desktop::DesktopRendering::Gl;
    host::RunResult result;
    for (auto _ : state) result = host::RunScenario(*scenario, options);

    const auto& frames = result.frameTimes;
    if (frames.empty()) return;
    const auto module = host::Figures(frames, host::ModuleMs);
    const auto drawing = host::Figures(frames, host::RenderMs);
    Report(state, "module", module);
    Report(state, "render", drawing);
    Report(state, "observer", host::Figures(frames, host::ObserverMs));
    state.counters["budget_ms"] = 33.3;
    double snapshotWorst = 0.0;
    std::string perPress;
    char text[96];
    for (const auto& press : snapshotPresses) {
        const host::FrameTime* worst = nullptr;
        for (const auto& f : frames)
            if (f.t >= press.at && f.t < press.at + 1.0 && (!worst || f.totalMs() > worst->totalMs())) worst = &f;
        if (!worst) continue;
        snapshotWorst = std::max(snapshotWorst, worst->totalMs());
        std::snprintf(text, sizeof text, " | %s at %.1fs: %.1f ms (module %.1f, drawing %.1f)", press.control.c_str(),
                      press.at, worst->totalMs(), worst->moduleMs(), worst->renderMs);
        perPress += text;
    }
    state.counters["snapshot_worst_frame_ms"] = snapshotWorst;
    const double steady = host::Figures(frames, TotalMs).median;
    state.counters["steady_frame_ms"] = steady;
    const StartFrames start = StartOf(frames, result.events);
    auto ratio = [&](const char* name, const host::FrameTime* frame) {
        if (!frame || steady <= 0.0) return;
        state.counters[std::string(name) + "_ms"] = frame->totalMs();
        state.counters[std::string(name) + "_x"] = frame->totalMs() / steady;
        std::snprintf(text, sizeof text, " | %s: %.1f ms (module %.1f, drawing %.1f) at %.2fs", name, frame->totalMs(),
                      frame->moduleMs(), frame->renderMs, frame->t);
        perPress += text;
    };
    ratio("scene_build", start.build);
    ratio("loading_worst", start.loadingWorst);
    ratio("first_portal", start.firstPortal);
    state.SetLabel("module worst: " + host::DescribeFrame(frames[module.worstFrame], result.events) +
                   " | drawing worst: " + host::DescribeFrame(frames[drawing.worstFrame], result.events) + perPress);
}
BENCHMARK(BM_PortalTourFrames)->Args({1080, 1920})->Args({540, 960})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
