// Frame time of the OpenGL renderer on a portal-like scene (camera picture, door stencil, dome,
// stone frame, screen texts, and a capture camera with a screen-sized texture), with the rest
// of the frame's work beside it. Arguments: screen width, height, and the capture camera: none
// (0), drawn and read back every frame (1, the old way), or drawn only on request, never asked
// here (2, the steady frame as the portal has it now); and the camera picture: the same one
// throughout (0) or written anew every frame (1), as a live camera's is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "host/frame_timing.h"
#include "kestro/backends/render/gl_context.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/ui.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

using namespace engine;
using backends::render::GlContext;
using backends::render::GlFrameRenderer;
using Clock = std::chrono::steady_clock;

// Smooth shapes with grain: uploads and samples like a camera frame, not like a flat fill.
std::shared_ptr<Texture> Photo(int width, int height, int seed) {
    // The result depends only on the size and seed, so each run of the benchmark draws the same
    // pictures. The seed feeds the generator and also shifts the red wave, which keeps the
    // pictures for seeds 1, 2 and 3 distinct.
    auto photo = std::make_shared<Texture>(width, height);
    std::mt19937 noise(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double base[3] = {128 + 100 * std::sin(6.0 * u + 2.0 * v + seed),
                                    128 + 90 * std::cos(4.0 * v - 3.0 * u),
                                    128 + 80 * std::sin(9.0 * (u - 0.5) * (v - 0.3))};
            // Four bytes a pixel, row after row: at width 1080, pixel x = 2, y = 1 starts at byte
            // (1080 + 2) * 4 = 4328. The cast comes first so that the whole product is computed in
            // size_t.
            auto* p = &photo->pixels()[(static_cast<std::size_t>(y) * width + x) * 4];
            // Red swings furthest, 28 to 228, and grain widens that to 22 to 234, so the clamp
            // only bites if the amplitudes are raised. It has to stay ahead of the cast, since
            // converting an out-of-range double to a byte is undefined.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain(noise), 0.0, 255.0));
            p[3] = 255;
        }
    return photo;
}

// The values are the benchmark's third argument, cast straight to this type, so renumbering them
// means changing the registered Args too.
enum class Capture { None = 0, EveryFrame = 1, OnRequest = 2 };

// Runs as the builder of scene 0 in both benchmarks. The width and height size only the capture
// texture; the screen's own size comes from the test world's options.
void BuildPortalLikeScene(Scene& scene, Capture capturing, int width, int height) {
    auto& camera = scene.CreateGameObject("AR Camera");
    camera.transform().localPosition = {0.3f, 1.4f, -2.5f};
    camera.transform().SetLocalEulerAngles({8.0f, -5.0f, 0.0f});
    camera.AttachComponent<Camera>().showsCameraPicture = true;
    // EveryFrame and OnRequest build the same camera and target and differ in one flag, so the gap
    // between their figures is the cost of drawing and reading back the capture. As a child of the
    // AR camera with no offset set, it follows that camera's pose.
    if (capturing != Capture::None) {
        auto& capture = scene.CreateGameObject("CaptureCamera", &camera.transform()).AttachComponent<Camera>();
        capture.showsCameraPicture = true;
        capture.rendersUi = false;
        capture.rendersOnRequest = capturing == Capture::OnRequest;
        capture.drawTarget = std::make_shared<RenderTexture>(width, height);
    }

    auto& portal = scene.CreateGameObject("Portal");
    // The material pointer is taken by value, so a caller can pass one material to several
    // objects, as both stone pillars do, and they share its texture.
    auto add = [&](const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, glm::vec3 at) {
        auto& object = scene.CreateGameObject(name, &portal.transform());
        object.transform().localPosition = at;
        object.AttachComponent<MeshSlot>().mesh = std::move(mesh);
        object.AttachComponent<MeshRenderer>().materials = {std::move(material)};
        return &object;
    };
    auto door = std::make_shared<Material>("Portal/StencilWriter");
    door->SetInt("_CullMode", 2);
    add("PortalPlane", MakeQuad(1.0f, 2.0f), door, {0.0f, 1.0f, 0.0f});
    auto stone = std::make_shared<Material>("Portal/Stone");
    stone->SetColor("_Color", {1.0f, 1.0f, 1.0f, 1.0f});
    stone->SetTexture("_MainTex", Photo(256, 512, 2));
    add("PortalStone", MakeQuad(0.2f, 2.3f), stone, {-0.6f, 1.0f, 0.0f});
    add("PortalStoneRight", MakeQuad(0.2f, 2.3f), stone, {0.6f, 1.0f, 0.0f});
    auto dome = std::make_shared<Material>("Portal/Skydome");
    dome->SetTexture("_MainTex", Photo(2048, 1024, 3));
    dome->SetInt("_StencilComp", 3);
    dome->SetFloat("_Opacity", 1.0f);
    add("SkyDome", MakeUvSphere(8.0f, 64, 32, true), dome, {0.0f, 0.0f, 4.0f});

    auto& canvas = scene.CreateGameObject("Canvas");
    canvas.AttachComponent<Canvas>();
    auto& header = scene.CreateGameObject("Header", &canvas.transform());
    auto& rt = header.AttachComponent<LayoutBox>();
    // The anchors span the full width but meet at one height, so the bar's height is all from
    // sizeBeyondAnchors: 0 + 160. The pivot at the top edge makes it hang down from there.
    rt.anchorLow = {0.0f, 1.0f};
    rt.anchorHigh = {1.0f, 1.0f};
    rt.pivot = {0.5f, 1.0f};
    rt.sizeBeyondAnchors = {0.0f, 160.0f};
    header.AttachComponent<Image>().color = {0.1f, 0.1f, 0.2f, 0.8f};
    auto& label = scene.CreateGameObject("WalkThroughText", &canvas.transform());
    auto& text = label.AttachComponent<Text>();
    text.text = "Walk through the portal";
    text.fontSize = 48;
}

// Whole ticks are run, but the time handed to the library is the renderer's share alone; the rest
// of the tick shows up in the module counters.
void BM_RenderFrame(benchmark::State& state) {
    std::string error;
    if (!GlContext::CreateOffscreen(&error)) {
        state.SkipWithError(("no offscreen OpenGL: " + error).c_str());
        return;
    }
    auto renderer = GlFrameRenderer::Create({}, &error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto capturing = static_cast<Capture>(state.range(2));
    const bool liveCamera = state.range(3) == 1;
    kestro::test::TestWorld::Options options;
    options.screenWidth = width;
    options.screenHeight = height;
    kestro::test::TestWorld world(options);
    // The wrapper stands between engine and renderer to time the drawing, so it must be installed
    // before the first tick.
    host::TimedRenderer timed(*renderer);
    world.engine().services().renderer = &timed;
    world.ar().cameraPicture = Photo(1080, 1920, 1);
    // The builder holds references to this function's locals, so the scene can only be loaded
    // while this call is running.
    world.engine().RegisterScene(0, "portal-like",
                                 [&](Scene& scene) { BuildPortalLikeScene(scene, capturing, width, height); });
    world.engine().LoadSceneNow(0);
    for (int i = 0; i < 3; ++i) world.Tick();  // uploads and first-use costs out of the way

    std::vector<host::FrameTime> frames;
    for (auto _ : state) {
        // Done before the clock starts, so changing the picture is not counted, while whatever the
        // renderer does about the change falls inside the tick.
        if (liveCamera) ++world.ar().cameraPicture->pixels()[0];
        const auto start = Clock::now();
        world.Tick();
        const double frame = std::chrono::duration<double>(Clock::now() - start).count();
        host::FrameTime f;
        // Frame figures are in milliseconds but SetIterationTime takes seconds: a drawing time of
        // 4 ms is passed on as 0.004.
        f.tickMs = frame * 1e3;
        f.renderMs = timed.TakeLastMs();
        state.SetIterationTime(f.renderMs / 1e3);
        frames.push_back(f);
    }
    // Both rows are worked out from the same recorded frames, and the name becomes the counter's
    // prefix, as in render_p99_ms.
    const struct {
        const char* name;
        double (*figure)(const host::FrameTime&);
    } figures[] = {{"render", host::RenderMs}, {"module", host::ModuleMs}};
    for (const auto& [name, figure] : figures) {
        const auto result = host::Figures(frames, figure);
        state.counters[std::string(name) + "_median_ms"] = result.median;
        state.counters[std::string(name) + "_p99_ms"] = result.p99;
        state.counters[std::string(name) + "_worst_ms"] = result.worst;
    }
}
// Rows are best compared where one argument differs: the two with capture 2 at 1080 by 1920
// separate the cost of a changing camera picture. UseManualTime is needed for SetIterationTime to
// count.
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"width", "height", "capture", "live"})
    ->Args({1080, 1920, 1, 1})
    ->Args({1080, 1920, 2, 1})
    ->Args({1080, 1920, 2, 0})
    ->Args({1080, 1920, 0, 1})
    ->Args({540, 960, 1, 1})
    ->Args({540, 960, 2, 1})
    ->Args({540, 960, 0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Reading the screen frame back (for shots and the window), on top of rendering it.
void BM_ScreenFrameReadback(benchmark::State& state) {
    std::string error;
    if (!GlContext::CreateOffscreen(&error)) {
        state.SkipWithError(("no offscreen OpenGL: " + error).c_str());
        return;
    }
    auto renderer = GlFrameRenderer::Create({}, &error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    kestro::test::TestWorld world;
    world.engine().services().renderer = renderer.get();
    world.ar().cameraPicture = Photo(1080, 1920, 1);
    // With no capture camera the 1080 and 1920 given here have no effect; this world keeps its
    // default screen size.
    world.engine().RegisterScene(0, "portal-like",
                                 [](Scene& scene) { BuildPortalLikeScene(scene, Capture::None, 1080, 1920); });
    world.engine().LoadSceneNow(0);
    for (auto _ : state) {
        // Each pass reads back a newly drawn frame, with the tick kept off the clock.
        state.PauseTiming();
        world.Tick();
        state.ResumeTiming();
        benchmark::DoNotOptimize(renderer->screenFrame());
    }
}
BENCHMARK(BM_ScreenFrameReadback)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
