#include <benchmark/benchmark.h>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::bench {

namespace {

struct Idle : engine::Component {
    void Update() override { benchmark::DoNotOptimize(this); }
};

// One frame of a scene with 1,000 idle components and 100 fades that keep running.
void BM_EngineTickIdleComponentsAndTweens(benchmark::State& state) {
    engine::Engine eng(engine::Services{});
    std::vector<engine::CanvasGroup*> groups;
    eng.RegisterScene(0, "Bench", [&](engine::Scene& scene) {
        for (int i = 0; i < 1000; ++i) scene.CreateGameObject("idle" + std::to_string(i)).AttachComponent<Idle>();
        for (int i = 0; i < 100; ++i)
            groups.push_back(&scene.CreateGameObject("panel").AttachComponent<engine::CanvasGroup>());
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

// The portal's physics at rest: a door trigger, the camera's sphere and a dome mesh collider
// among 1,000 idle components, one physics step per frame. Argument: whether the dome turns a
// little every frame (its bounds must be recomputed from every vertex: the cost of a collider
// without kept bounds) or stands still (its kept bounds serve).
void BM_EngineTickDoorTriggerAndDome(benchmark::State& state) {
    const bool domeMoves = state.range(0) != 0;
    engine::Engine eng(engine::Services{});
    engine::Transform* dome = nullptr;
    eng.RegisterScene(0, "Bench", [&](engine::Scene& scene) {
        for (int i = 0; i < 1000; ++i) scene.CreateGameObject("idle" + std::to_string(i)).AttachComponent<Idle>();
        auto& door = scene.CreateGameObject("Door").AttachComponent<engine::BoxCollider>();
        door.sensesOnly = true;
        door.size = {1.0f, 2.0f, 0.5f};
        auto& camera = scene.CreateGameObject("Camera");
        camera.transform().localPosition = {0.0f, 1.0f, -2.0f};
        camera.AttachComponent<engine::SphereCollider>().radius = 0.1f;
        auto& sky = scene.CreateGameObject("SkyDome");
        sky.AttachComponent<engine::MeshCollider>().shapeMesh = engine::MakeUvSphere(8.0f, 64, 32, true);
        dome = &sky.transform();
    });
    eng.LoadSceneNow(0);
    float angle = 0.0f;
    for (auto _ : state) {
        if (domeMoves) dome->SetLocalEulerAngles({0.0f, angle += 0.01f, 0.0f});
        eng.Tick(engine::Engine::kFixedDeltaTime);
    }
    state.counters["components"] = 1003;
}
BENCHMARK(BM_EngineTickDoorTriggerAndDome)->ArgNames({"dome_moves"})->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Finding the active cameras of a scene of 1,000 objects each frame: walking every component
// (the old way, baseline) against the kept per-type registry.
void BM_FindCameras(benchmark::State& state) {
    const bool walk = state.range(0) != 0;
    engine::Engine eng(engine::Services{});
    eng.RegisterScene(0, "Bench", [&](engine::Scene& scene) {
        for (int i = 0; i < 1000; ++i) scene.CreateGameObject("idle" + std::to_string(i)).AttachComponent<Idle>();
        for (int i = 0; i < 2; ++i) scene.CreateGameObject("camera").AttachComponent<engine::Camera>();
    });
    eng.LoadSceneNow(0);
    const engine::Scene& scene = *eng.activeScene();
    for (auto _ : state) {
        std::size_t found = 0;
        if (walk) {
            for (const auto& object : scene.objects())
                if (object->IsAlive() && object->activeWithParents())
                    found += object->FindComponents<engine::Camera>().size();
        } else {
            found = engine::CamerasToRender(scene).size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindCameras)->ArgNames({"walk_scene"})->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
