#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro/backends/desktop/desktop_platform.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"

namespace kestro::test {

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The desktop platform over a fresh data directory with a clock standing still and, unless
// asked for a JVM, a recording Java host; an engine using it, and the captured log. The HTTP
// client trusts caFile (the content server's CA) when given.
class TestWorld {
public:
    struct Options {
        std::filesystem::path caFile{};
        int screenWidth = 1080;
        int screenHeight = 1920;
        bool android = true;
        // Keep the data directory of an earlier world (second launch); empty: a fresh one.
        std::filesystem::path dataDirectory{};
        backends::desktop::DesktopRendering rendering = backends::desktop::DesktopRendering::Picture;
        // The host classes of an embedded JVM; empty: the recording Java host.
        std::string javaClassPath{};
        // Requests answered by this client (it must outlive the world); null: libcurl.
        platform::HttpClient* http = nullptr;
        // Numeric addresses libcurl's local-address rule takes for public ones (HttpClientOptions).
        std::vector<std::string> takenAsPublic{};
    };
    TestWorld();
    explicit TestWorld(Options options);
    ~TestWorld();

    engine::Engine& engine() { return *engine_; }
    backends::desktop::DesktopPlatform& platform() { return *platform_; }
    engine::DesktopApplication& app() { return platform_->app(); }
    platform::KeyValueStore& store() { return platform_->store(); }
    platform::HttpClient& http() { return platform_->http(); }
    // No transfer in flight and no background job (decoding, storing) queued or running.
    bool Quiet() const;
    // The recording Java host (not there with javaClassPath).
    backends::desktop::RecordingJavaHost& java() { return *platform_->recordingJava(); }
    platform::ARWorld& ar() { return platform_->ar(); }
    platform::ImageTrackingKit& tracking() { return platform_->tracking(); }
    backends::desktop::DirectoryGallery& gallery() { return platform_->gallery(); }
    backends::desktop::DirectoryShareSheet& share() { return platform_->share(); }
    engine::FixedClock& clock() { return *platform_->fixedClock(); }
    engine::LogCapture& log() { return log_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::filesystem::path& packagedDir() const { return packagedDir_; }

    // Runs frames of dt until `seconds` of virtual time have passed.
    void TickFor(double seconds, double dt = 1.0 / 60.0);
    // Runs frames until the condition holds (checked after each frame); false when maxFrames
    // ran out first. While transfers, probes, worker jobs or file writes are outstanding the
    // frames pause a moment each and do not count against maxFrames, so a loaded machine only
    // makes the wait longer; kSafetyDeadline ends a wait for work that never ends.
    bool TickUntil(const std::function<bool()>& condition, int maxFrames = 1800, double dt = 1.0 / 60.0);
    void Tick(double dt = 1.0 / 60.0) { engine_->Tick(dt); }

private:
    std::unique_ptr<TempDir> temp_;
    std::filesystem::path dataDir_;
    std::filesystem::path packagedDir_;
    std::unique_ptr<backends::desktop::DesktopPlatform> platform_;
    engine::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace kestro::test
