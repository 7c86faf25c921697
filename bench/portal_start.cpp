// The portal's start: wall time from the scene load to every image in, cold (empty image
// store) and warm (every image on disk), next to the bare parallel fetch of the same files.
// Each start runs in a fresh child process with a fresh client, as a launch does, so the
// trust store load and the first connections are part of it. Frames are ticked as fast as
// the bare fetch polls, with the clock's own time as each frame's dt; the loading screen's
// fade after the images is reported apart. The bare fetch opens no connections ahead; the cold
// start is also measured that way, for the warmed connections' share. Each is measured over
// loopback, where the handshakes' processor time decides, and over a link with a 40 ms round
// trip, where the round trips do, as on a phone.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "backends/http/curl_http_client.h"
#include "content_server/content_server.h"
#include "link_relay.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/http/http_client.h"
#include "shell/module/scene_registry.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPause = std::chrono::microseconds(200);

struct Figures {
    double ms = -1.0;      // to every image in (or every file fetched)
    double fadeMs = -1.0;  // then to the loading screen gone
};

constexpr auto kLinkOneWay = std::chrono::milliseconds(20);
constexpr const char* kLinkPrefix = "/link";

kestro::content::ContentServer& Server() {
    static auto* server = [] {
        auto* s = new kestro::content::ContentServer;
        s->ServeDirectory("/", std::filesystem::path(KESTRO_SOURCE_DIR) / "content");
        return s;
    }();
    return *server;
}

// The content again below kLinkPrefix, its addresses leading through the relay.
const LinkRelay& Relay() {
    static auto* relay = [] {
        auto* r = new LinkRelay(Server().port(), kLinkOneWay);
        Server().ServeDirectory(kLinkPrefix, std::filesystem::path(KESTRO_SOURCE_DIR) / "content",
                                r->baseUrl() + kLinkPrefix);
        return r;
    }();
    return *relay;
}

// Where the files are fetched from: straight from the server, or through the slow link.
enum class Route { Loopback, Link };

std::string Base(Route route) { return route == Route::Link ? Relay().baseUrl() + kLinkPrefix : Server().baseUrl(); }

// Runs `measure` in a child process and hands back what it measured.
Figures InChild(const std::function<Figures()>& measure) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Figures figures = measure();
        [[maybe_unused]] const auto written = ::write(fds[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(fds[1]);
    Figures figures;
    if (::read(fds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = {};
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return figures;
}

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

Figures StartPortal(const std::filesystem::path& data, Route route) {
    engine::Settings::Current().Set(engine::setting::kCaBundle, Server().caFile().string());
    kestro::test::TestWorld::Options options;
    options.caFile = Server().caFile();
    options.dataDirectory = data;
    kestro::test::TestWorld world(options);
    world.store().SetInt("scene_id", shell::kPortalScene);
    world.store().SetString("kestro_config", Base(route) + "/portal/config.json");
    shell::RegisterScenes(world.engine());
    engine::Engine& engine = world.engine();
    const auto start = Clock::now();  // the platform, its client included, was made just before
    engine.LoadSceneNow(shell::kPortalScene);

    Figures figures;
    auto last = Clock::now();
    auto tick = [&] {
        const auto now = Clock::now();
        engine.Tick(std::max(std::chrono::duration<double>(now - last).count(), 1e-4));
        last = now;
    };
    const auto deadline = start + std::chrono::seconds(20);
    while (!world.log().Contains("Downloaded All Images") && Clock::now() < deadline) {
        tick();
        std::this_thread::sleep_for(kPause);
    }
    if (Clock::now() >= deadline) return figures;
    figures.ms = MsSince(start);

    const double imagesIn = engine.time();
    auto loadingShown = [&] {
        const engine::GameObject* screen = engine.activeScene()->Find("LoadingScreen");
        const auto* group = screen ? screen->FindComponent<engine::CanvasGroup>() : nullptr;
        return screen && screen->activeWithParents() && group && group->alpha > 0.01f;
    };
    while (loadingShown() && engine.time() - imagesIn < 10.0) tick();
    figures.fadeMs = (engine.time() - imagesIn) * 1000.0;
    return figures;
}

Figures BareFetch(Route route) {
    const char* files[] = {"/portal/config.json", "/portal/images/headline.png", "/portal/images/generate.png",
                           "/portal/images/capture.png", "/portal/images/sponsor.png", "/portal/images/door.png",
                           "/portal/images/dome.jpg", "/portal/images/splash/iphone67.png",
                           "/portal/images/instructions/iphone67.png", "/portal/images/hotspots/stand.png",
                           "/portal/images/hotspots/trophy.png"};
    // Bare: no connections opened ahead, every request makes its own.
    engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, "0");
    const auto start = Clock::now();
    engine::HttpClientOptions clientOptions;
    clientOptions.caBundlePath = Server().caFile().string();
    auto client = engine::MakeCurlHttpClient(clientOptions);
    std::vector<std::shared_ptr<engine::HttpRequest>> requests;
    for (const char* file : files) {
        engine::HttpRequestOptions request;
        request.url = Base(route) + file;
        requests.push_back(client->Send(request));
    }
    while (std::any_of(requests.begin(), requests.end(), [](const auto& r) { return !r->isDone(); })) {
        std::this_thread::sleep_for(kPause);
        client->Poll();
    }
    Figures figures;
    if (std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->succeeded(); }))
        figures.ms = MsSince(start);
    return figures;
}

void Report(benchmark::State& state, const std::function<Figures()>& measure) {
    // Started here, in this process: each child only makes requests to them.
    Server();
    Relay();
    double fade = 0.0;
    for (auto _ : state) {
        const Figures figures = InChild(measure);
        if (figures.ms < 0) {
            state.SkipWithError("the start did not complete");
            return;
        }
        state.SetIterationTime(figures.ms / 1000.0);
        fade += figures.fadeMs;
    }
    if (fade > 0) state.counters["fade_ms"] = benchmark::Counter(fade, benchmark::Counter::kAvgIterations);
}

Route RouteOf(const benchmark::State& state) { return state.range(0) == 0 ? Route::Loopback : Route::Link; }

void BM_BareParallelFetch(benchmark::State& state) {
    Report(state, [route = RouteOf(state)] { return BareFetch(route); });
}

void BM_PortalStartCold(benchmark::State& state) {
    kestro::test::TempDir dir;
    Report(state, [&, route = RouteOf(state)] {
        std::filesystem::remove_all(dir.path() / "data");
        return StartPortal(dir.path() / "data", route);
    });
}

// The same cold start with every request making its own connection, for the warmed ones' share.
void BM_PortalStartColdNoWarmConnections(benchmark::State& state) {
    kestro::test::TempDir dir;
    Report(state, [&, route = RouteOf(state)] {
        std::filesystem::remove_all(dir.path() / "data");
        engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, "0");
        return StartPortal(dir.path() / "data", route);
    });
}

void BM_PortalStartWarm(benchmark::State& state) {
    kestro::test::TempDir dir;
    const Route route = RouteOf(state);
    Server();
    Relay();
    InChild([&] { return StartPortal(dir.path() / "data", route); });  // fills the image store
    Report(state, [&] { return StartPortal(dir.path() / "data", route); });
}

// Argument: 0 loopback, 40 the link's round trip in milliseconds.
void Routes(benchmark::internal::Benchmark* b) {
    b->ArgName("rtt_ms")->Arg(0)->Arg(2 * kLinkOneWay.count())->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
}

BENCHMARK(BM_BareParallelFetch)->Apply(Routes);
BENCHMARK(BM_PortalStartCold)->Apply(Routes);
BENCHMARK(BM_PortalStartColdNoWarmConnections)->Apply(Routes);
BENCHMARK(BM_PortalStartWarm)->Apply(Routes);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
