/*
 * Builds a throwaway desktop platform and engine for a test, then drives the engine frame by
 * frame. The constructor settles the directories first, opens the store in the data directory,
 * hands it to the platform, and creates the engine last from the platform's services. Virtual time
 * moves through Tick, while transfers and background jobs run in real time, so TickUntil consults
 * Quiet to reconcile the two.
 */
#include "support/test_world.h"

#include <chrono>
#include <random>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "kestro/platform/engine/background_jobs.h"
#include "kestro/platform/engine/worker_pool.h"
#include "support/safety_deadline.h"

namespace kestro::test {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("kestro-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // True means this call made the directory; a name already taken yields false and draws
        // another, so two worlds never share one.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

TestWorld::TestWorld() : TestWorld(Options{}) {}

TestWorld::TestWorld(Options options) {
    temp_ = std::make_unique<TempDir>();
    // A caller's directory lies outside temp_'s ownership, so it can outlast this world for a
    // second launch.
    dataDir_ = options.dataDirectory.empty() ? temp_->path() / "data" : options.dataDirectory;
    packagedDir_ = temp_->path() / "packaged";
    std::filesystem::create_directories(packagedDir_);
    backends::desktop::DesktopPlatformOptions platform;
    platform.dataDirectory = dataDir_;
    platform.packagedDirectory = packagedDir_;
    platform.screenWidth = options.screenWidth;
    platform.screenHeight = options.screenHeight;
    platform.android = options.android;
    platform.caBundle = options.caFile.string();
    platform.rendering = options.rendering;
    platform.jniClassPath = options.javaClassPath;
    platform.http = options.http;
    platform.httpTakenAsPublic = options.takenAsPublic;
    platform.fixedTime = std::chrono::system_clock::time_point(std::chrono::seconds(1704067200));
    std::string error;
    auto store = backends::desktop::DesktopPlatform::OpenStore(dataDir_, &error);
    if (!store) ADD_FAILURE() << error;
    platform_ = std::make_unique<backends::desktop::DesktopPlatform>(platform, std::move(store));
    engine_ = std::make_unique<engine::Engine>(platform_->services());
}

// The engine uses the platform's services, so it must go first.
TestWorld::~TestWorld() { engine_.reset(); }

void TestWorld::TickFor(double seconds, double dt) {
    // The slack absorbs rounding: sixty steps of 1/60 may sum to just under 1.0, which would
    // otherwise cost a 61st frame.
    const double end = engine_->time() + seconds - 1e-9;
    while (engine_->time() < end) engine_->Tick(dt);
}

bool TestWorld::Quiet() const {
    return platform_->http().InFlight() == 0 && platform_->media().Outstanding() == 0 &&
           engine::BackgroundJobs::Unfinished() == 0 && engine::WorkerJobsOutstanding() == 0;
}

bool TestWorld::TickUntil(const std::function<bool()>& condition, int maxFrames, double dt) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    // Nothing is incremented here, because only frames that end quiet count.
    for (int counted = 0; counted < maxFrames && std::chrono::steady_clock::now() < deadline;) {
        engine_->Tick(dt);
        if (condition()) return true;
        // Real transfers and probes finish in real time; give them a moment between frames.
        if (Quiet()) ++counted;
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace kestro::test
