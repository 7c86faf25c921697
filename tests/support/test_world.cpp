#include "support/test_world.h"

#include <chrono>
#include <random>
#include <system_error>
#include <thread>

#include "backends/desktop/directory_gallery.h"
#include "backends/http/curl_http_client.h"
#include "backends/media/ffmpeg_media_probe.h"
#include "backends/storage/sqlite_key_value_store.h"
#include "platform/engine/background_jobs.h"
#include "platform/engine/worker_pool.h"

namespace kestro::test {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("kestro-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TestWorld::TestWorld() : TestWorld(Options{}) {}

TestWorld::TestWorld(Options options)
    : clock_(std::chrono::system_clock::time_point(std::chrono::seconds(1704067200))) {
    temp_ = std::make_unique<TempDir>();
    dataDir_ = options.dataDirectory.empty() ? temp_->path() / "data" : options.dataDirectory;
    packagedDir_ = temp_->path() / "packaged";
    std::filesystem::create_directories(dataDir_);
    std::filesystem::create_directories(packagedDir_);
    app_ = std::make_unique<engine::DesktopApplication>(dataDir_, packagedDir_, options.screenWidth,
                                                        options.screenHeight, options.android);
    std::string error;
    store_ = engine::OpenSqliteKeyValueStore(dataDir_ / "prefs.sqlite", &error);
    engine::HttpClientOptions httpOptions;
    if (!options.caFile.empty()) httpOptions.caBundlePath = options.caFile.string();
    http_ = engine::MakeCurlHttpClient(httpOptions);
    engine::MediaProbeOptions mediaOptions;
    if (!options.caFile.empty()) mediaOptions.caFile = options.caFile.string();
    mediaOptions.packagedFolder = packagedDir_;
    media_ = engine::MakeFfmpegMediaProbe(mediaOptions);
    gallery_ = std::make_unique<engine::DirectoryGallery>(dataDir_ / "gallery");
    share_ = std::make_unique<engine::DirectoryShareSheet>(dataDir_ / "share");

    engine::Services services;
    services.application = app_.get();
    services.store = store_.get();
    services.http = http_.get();
    services.media = media_.get();
    services.java = &java_;
    services.ar = &ar_;
    services.tracking = &tracking_;
    services.gallery = gallery_.get();
    services.share = share_.get();
    services.clock = &clock_;
    services.renderer = &renderer_;
    services.polled = {services.http, services.gallery, services.share};
    engine_ = std::make_unique<engine::Engine>(services);
}

TestWorld::~TestWorld() { engine_.reset(); }

void TestWorld::TickFor(double seconds, double dt) {
    const double end = engine_->time() + seconds - 1e-9;
    while (engine_->time() < end) engine_->Tick(dt);
}

bool TestWorld::Quiet() const {
    return http_->InFlight() == 0 && engine::BackgroundJobs::Unfinished() == 0 && engine::WorkerJobsOutstanding() == 0;
}

bool TestWorld::TickUntil(const std::function<bool()>& condition, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        engine_->Tick(dt);
        if (condition()) return true;
        // Real transfers and probes finish in real time; give them a moment between frames.
        if (!Quiet()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace kestro::test
