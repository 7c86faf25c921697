#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backends/desktop/camera_picture_renderer.h"
#include "backends/desktop/directory_gallery.h"
#include "backends/desktop/recording_java_host.h"
#include "platform/ar/image_tracking.h"
#include "platform/ar/plane_detection.h"
#include "platform/device/gallery.h"
#include "platform/engine/application.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/rendering.h"
#include "platform/http/http_client.h"
#include "platform/java/java_bridge.h"
#include "platform/media/media_probe.h"
#include "platform/storage/key_value_store.h"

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

// Every platform kind with its desktop backend over a fresh data directory, an engine using
// them, and the captured log. The HTTP client trusts caFile (the test server's CA) when given.
class TestWorld {
public:
    struct Options {
        std::filesystem::path caFile;
        int screenWidth = 1080;
        int screenHeight = 1920;
        bool android = true;
        // Keep the data directory of an earlier world (second launch); empty: a fresh one.
        std::filesystem::path dataDirectory;
    };
    TestWorld();
    explicit TestWorld(Options options);
    ~TestWorld();

    engine::Engine& engine() { return *engine_; }
    engine::DesktopApplication& app() { return *app_; }
    engine::KeyValueStore& store() { return *store_; }
    engine::HttpClient& http() { return *http_; }
    // No transfer in flight and no background job (decoding, storing) queued or running.
    bool Quiet() const;
    engine::RecordingJavaHost& java() { return java_; }
    engine::ARWorld& ar() { return ar_; }
    engine::ImageTrackingKit& tracking() { return tracking_; }
    engine::DirectoryGallery& gallery() { return *gallery_; }
    engine::DirectoryShareSheet& share() { return *share_; }
    engine::FixedClock& clock() { return clock_; }
    engine::LogCapture& log() { return log_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::filesystem::path& packagedDir() const { return packagedDir_; }

    // Runs frames of dt until `seconds` of virtual time have passed.
    void TickFor(double seconds, double dt = 1.0 / 60.0);
    // Runs frames until the condition holds (checked after each frame); false when maxFrames
    // ran out first. Network and background-job waits use a real pause between frames so
    // transfers and file writes can finish; the bound leaves a loaded machine a few seconds
    // for a TLS round trip.
    bool TickUntil(const std::function<bool()>& condition, int maxFrames = 1800, double dt = 1.0 / 60.0);
    void Tick(double dt = 1.0 / 60.0) { engine_->Tick(dt); }

private:
    std::unique_ptr<TempDir> temp_;
    std::filesystem::path dataDir_;
    std::filesystem::path packagedDir_;
    std::unique_ptr<engine::DesktopApplication> app_;
    std::unique_ptr<engine::KeyValueStore> store_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<engine::MediaProbe> media_;
    engine::RecordingJavaHost java_;
    engine::ARWorld ar_;
    engine::ImageTrackingKit tracking_;
    std::unique_ptr<engine::DirectoryGallery> gallery_;
    std::unique_ptr<engine::DirectoryShareSheet> share_;
    engine::FixedClock clock_;
    engine::CameraPictureRenderer renderer_;
    engine::LogCapture log_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace kestro::test
