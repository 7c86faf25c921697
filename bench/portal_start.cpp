// The portal's start: wall time from the scene load to every image in, cold (empty image
// store) and warm (every image on disk), next to the bare parallel fetch of the same files,
// from the built-in HTTP/1.1 content server and from Debian's nginx speaking HTTP/2. The
// profile of each start (scene loaded, document answered, last picture answered to every picture
// shown, against a bare decode of the largest picture, loading screen gone) and the connections
// it opened, as the server saw them, are its counters.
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
#include <set>
#include <span>
#include <thread>

#include <benchmark/benchmark.h>

#include "content_server/content_server.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/storage/files.h"
#include "kestro/shell/module/scene_registry.h"
#include "link_relay.h"
#include "support/http2_server.h"
#include "support/test_world.h"

namespace kestro::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPause = std::chrono::microseconds(200);

struct Figures {
    double ms = -1.0;            // to every image in (or every file fetched)
    double fadeMs = -1.0;        // then to the loading screen gone
    double loadMs = -1.0;        // the scene load itself
    double documentMs = -1;      // to the document answered
    double lastAnsweredMs = -1;  // to the last request answered, as the network step hands it over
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

// The same content from nginx over HTTP/2, straight and below kLinkPrefix through a relay of its own.
struct ServedNginx {
    ServedNginx() { server.ServeDirectory("/", std::filesystem::path(KESTRO_SOURCE_DIR) / "content"); }
    kestro::test::Http2Server server;
};

// An object, not a leaked pointer: nginx is stopped when the benchmark ends.
kestro::test::Http2Server& Nginx() {
    static ServedNginx nginx;
    return nginx.server;
}

const LinkRelay& NginxRelay() {
    static auto* relay = [] {
        auto* r = new LinkRelay(Nginx().port(), kLinkOneWay);
        Nginx().ServeDirectory(kLinkPrefix, std::filesystem::path(KESTRO_SOURCE_DIR) / "content",
                               r->baseUrl() + kLinkPrefix);
        return r;
    }();
    return *relay;
}

// Where the files are fetched from: which server, straight or through the slow link.
struct Route {
    bool link = false;
    bool http2 = false;
};

std::string Base(Route route) {
    if (route.http2) return route.link ? NginxRelay().baseUrl() + kLinkPrefix : Nginx().baseUrl();
    return route.link ? Relay().baseUrl() + kLinkPrefix : Server().baseUrl();
}
std::string CaFile(Route route) { return (route.http2 ? Nginx().caFile() : Server().caFile()).string(); }

// How many requests and warm-ups the servers had seen.
struct Mark {
    std::size_t requests = 0;
    std::size_t warmUps = 0;
};
Mark Logged(Route route) {
    if (route.http2) return {Nginx().Requests().size(), 0};
    return {Server().Requests().size(), Server().ServerRequests().size()};
}

// The connections that carried a request or a warm-up since `from`.
std::size_t ConnectionsSince(Route route, Mark from) {
    std::set<std::string> connections;
    if (route.http2) {
        const auto logged = Nginx().Requests();
        for (std::size_t i = from.requests; i < logged.size(); ++i) connections.insert(logged[i].connection);
        return connections.size();
    }
    for (const auto& request : Server().RequestsFrom(from.requests))
        connections.insert(std::to_string(request.clientPort));
    const auto warmUps = Server().ServerRequests();
    for (std::size_t i = from.warmUps; i < warmUps.size(); ++i)
        connections.insert(std::to_string(warmUps[i].clientPort));
    return connections.size();
}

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

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures StartPortal(const std::filesystem::path& data, Route route) {
    engine::Settings::Current().Set(engine::setting::kCaBundle, CaFile(route));
    kestro::test::TestWorld::Options options;
    options.caFile = CaFile(route);
    options.dataDirectory = data;
    kestro::test::TestWorld world(options);
    world.store().SetInt("scene_id", shell::kPortalScene);
    world.store().SetString("kestro_config", Base(route) + "/portal/config.json");
    shell::RegisterScenes(world.engine());
    engine::Engine& engine = world.engine();
    const auto start = Clock::now();  // the platform, its client included, was made just before
    engine.LoadSceneNow(shell::kPortalScene);

    Figures figures;
    figures.loadMs = MsSince(start);
    auto last = Clock::now();
    auto tick = [&] {
        const auto now = Clock::now();
        engine.Tick(std::max(std::chrono::duration<double>(now - last).count(), 1e-4));
        last = now;
    };
    const auto deadline = start + std::chrono::seconds(20);
    while (!world.log().Contains("Downloaded All Images") && Clock::now() < deadline) {
        tick();
        // The portal logs the document's text as it is answered.
        if (figures.documentMs < 0 && world.log().ContainsPrefix("{")) figures.documentMs = MsSince(start);
        // Every picture is asked for in the frame the document is answered in.
        if (figures.documentMs >= 0 && figures.lastAnsweredMs < 0 && world.http().InFlight() == 0)
            figures.lastAnsweredMs = MsSince(start);
        std::this_thread::sleep_for(kPause);
    }
    if (Clock::now() >= deadline) return figures;
    figures.ms = MsSince(start);
    if (figures.lastAnsweredMs < 0) figures.lastAnsweredMs = figures.ms;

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

// The first `count` files of the portal's start, all asked for at once.
Figures BareFetch(Route route, std::size_t count = 11) {
    const char* files[] = {"/portal/config.json",
                           "/portal/images/headline.png",
                           "/portal/images/generate.png",
                           "/portal/images/capture.png",
                           "/portal/images/sponsor.png",
                           "/portal/images/door.png",
                           "/portal/images/dome.jpg",
                           "/portal/images/splash/iphone67.png",
                           "/portal/images/instructions/iphone67.png",
                           "/portal/images/hotspots/stand.png",
                           "/portal/images/hotspots/trophy.png"};
    // Bare: no connections opened ahead; over HTTP/1.1 every request makes its own.
    engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, "0");
    const auto start = Clock::now();
    platform::HttpClientOptions clientOptions;
    clientOptions.caBundlePath = CaFile(route);
    auto client = backends::http::MakeCurlHttpClient(clientOptions);
    std::vector<std::shared_ptr<platform::HttpRequest>> requests;
    for (const char* file : std::span(files).first(count)) {
        platform::HttpRequestOptions request;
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

void StartServers() {
    Server();
    Relay();
    Nginx();
    NginxRelay();
}

void Report(benchmark::State& state, Route route, const std::function<Figures()>& measure) {
    // Started here, in this process: each child only makes requests to them.
    StartServers();
    if (!Nginx().running()) {
        state.SkipWithError(("nginx did not start: " + Nginx().why()).c_str());
        return;
    }
    double fade = 0.0, load = 0.0, document = 0.0, lastToShown = 0.0, connections = 0.0;
    for (auto _ : state) {
        const Mark before = Logged(route);
        const Figures figures = InChild(measure);
        if (figures.ms < 0) {
            state.SkipWithError("the start did not complete");
            return;
        }
        state.SetIterationTime(figures.ms / 1000.0);
        fade += std::max(figures.fadeMs, 0.0);
        load += std::max(figures.loadMs, 0.0);
        document += std::max(figures.documentMs, 0.0);
        if (figures.lastAnsweredMs >= 0) lastToShown += figures.ms - figures.lastAnsweredMs;
        connections += static_cast<double>(ConnectionsSince(route, before));
    }
    const auto average = benchmark::Counter::kAvgIterations;
    if (fade > 0) state.counters["fade_ms"] = benchmark::Counter(fade, average);
    if (load > 0) state.counters["load_ms"] = benchmark::Counter(load, average);
    if (document > 0) state.counters["document_ms"] = benchmark::Counter(document, average);
    if (lastToShown > 0) state.counters["last_answered_to_shown_ms"] = benchmark::Counter(lastToShown, average);
    state.counters["connections"] = benchmark::Counter(connections, average);
}

Route RouteOf(const benchmark::State& state) { return {state.range(0) != 0, state.range(1) == 2}; }

void BM_BareParallelFetch(benchmark::State& state) {
    const Route route = RouteOf(state);
    Report(state, route, [route] { return BareFetch(route); });
}

// The document alone, with a fresh client: the floor of a warm start, which fetches it to learn
// whether the stored pictures are still the ones it names.
void BM_BareDocumentFetch(benchmark::State& state) {
    const Route route = RouteOf(state);
    Report(state, route, [route] { return BareFetch(route, 1); });
}

void BM_PortalStartCold(benchmark::State& state) {
    kestro::test::TempDir dir;
    const Route route = RouteOf(state);
    Report(state, route, [&] {
        std::filesystem::remove_all(dir.path() / "data");
        return StartPortal(dir.path() / "data", route);
    });
}

// The same cold start with every request making its own connection, for the warmed ones' share.
void BM_PortalStartColdNoWarmConnections(benchmark::State& state) {
    kestro::test::TempDir dir;
    const Route route = RouteOf(state);
    Report(state, route, [&] {
        std::filesystem::remove_all(dir.path() / "data");
        engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, "0");
        return StartPortal(dir.path() / "data", route);
    });
}

void BM_PortalStartWarm(benchmark::State& state) {
    kestro::test::TempDir dir;
    const Route route = RouteOf(state);
    StartServers();
    InChild([&] { return StartPortal(dir.path() / "data", route); });  // fills the image store
    Report(state, route, [&] { return StartPortal(dir.path() / "data", route); });
}

// Arguments: 0 loopback or 40 the link's round trip in milliseconds; the HTTP version.
void Routes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rtt_ms", "http"})
        ->ArgsProduct({{0, 2 * kLinkOneWay.count()}, {1, 2}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
}

// The baseline of the last answer to all shown: a bare decode of the largest picture, the dome.
void BM_LargestPictureBareDecode(benchmark::State& state) {
    const auto bytes = platform::ReadFileBytes(std::filesystem::path(KESTRO_SOURCE_DIR) / "content" / "portal" /
                                               "images" / "dome.jpg");
    if (!bytes) {
        state.SkipWithError("content/portal/images/dome.jpg cannot be read");
        return;
    }
    for (auto _ : state) {
        std::string error;
        auto picture = backends::graphics::DecodeImage(*bytes, &error);
        if (!picture) {
            state.SkipWithError(("dome.jpg does not decode: " + error).c_str());
            return;
        }
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_LargestPictureBareDecode)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BareParallelFetch)->Apply(Routes);
BENCHMARK(BM_BareDocumentFetch)->Apply(Routes);
BENCHMARK(BM_PortalStartCold)->Apply(Routes);
BENCHMARK(BM_PortalStartColdNoWarmConnections)->Apply(Routes);
BENCHMARK(BM_PortalStartWarm)->Apply(Routes);

}  // namespace

}  // namespace kestro::bench

BENCHMARK_MAIN();
