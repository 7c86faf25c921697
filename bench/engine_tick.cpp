#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"

namespace {

struct Idle : engine::Component {
    void Update() override { benchmark::DoNotOptimize(this); }
};

// One frame of a scene with 1,000 idle components and 100 fades that keep running.
void BM_EngineTickIdleComponentsAndTweens(benchmark::State& state) {
    engine::Engine eng(engine::Services{});
    std::vector<engine::CanvasGroup*> groups;
    eng.RegisterScene(0, "Bench", [&](engine::Scene& scene) {
        for (int i = 0; i < 1000; ++i) scene.CreateGameObject("idle" + std::to_string(i)).AddComponent<Idle>();
        for (int i = 0; i < 100; ++i) groups.push_back(&scene.CreateGameObject("panel").AddComponent<engine::CanvasGroup>());
    });
    eng.LoadSceneNow(0);
    eng.Tick(1.0 / 60.0);
    auto refill = [&] {
        for (auto* g : groups) engine::FadeCanvasGroup(*g, g->alpha > 0.5f ? 0.0f : 1.0f, 1e9);
    };
    refill();
    for (auto _ : state) eng.Tick(1.0 / 60.0);
    state.counters["tweens"] = static_cast<double>(eng.tweens().ActiveCount());
    state.counters["components"] = 1100;
}
BENCHMARK(BM_EngineTickIdleComponentsAndTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
