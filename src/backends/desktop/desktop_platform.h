#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/backends/desktop/camera_picture_renderer.h"
#include "kestro/backends/desktop/directory_gallery.h"
#include "kestro/backends/desktop/recording_java_host.h"
#include "kestro/backends/http/openssl_certificate_verifier.h"
#include "kestro/platform/ar/ar_service.h"
#include "kestro/platform/device/gallery.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/clock.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/java/java_bridge.h"
#include "kestro/platform/media/media_probe.h"
#include "kestro/platform/storage/key_value_store.h"

namespace kestro::backends::render {
class GlFrameRenderer;
}  // namespace kestro::backends::render

namespace kestro::backends::desktop {

enum class DesktopRendering {
    Picture,  // the AR camera picture copied into camera targets; nothing drawn
    Gl,       // the scene drawn with OpenGL (Picture where this machine has none)
};

struct DesktopPlatformOptions {
    std::filesystem::path dataDirectory;
    std::filesystem::path packagedDirectory;  // the module's own packaged files
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool android = true;
    // Extra trusted CA certificates (PEM file) on top of the system store; the ca_bundle setting
    // when empty. Either way every certificate check of the module trusts it.
    std::string caBundle;
    DesktopRendering rendering = DesktopRendering::Picture;
    // Drawn video surfaces show exactly the picture at the player's time, waiting for the
    // decoder; a live window prefers what is ready.
    bool waitForVideoFrames = true;
    // The host app's Java side: this bridge when given (it must outlive the platform); else a
    // JVM embedded in this process with the host classes on jniClassPath, when that is set; else
    // a recording host that stands in for it.
    platform::JavaBridge* java = nullptr;
    // This HTTP client when given (it must outlive the platform); else libcurl.
    platform::HttpClient* http = nullptr;
    // Told of every request and connection of the libcurl client; it must outlive the platform.
    platform::HttpObserver* httpObserver = nullptr;
    // For tests whose local server stands in for a public one (HttpClientOptions::takenAsPublic).
    std::vector<std::string> httpTakenAsPublic;
    std::string jniClassPath;
    bool everyJavaClassExists = false;  // the recording host plays any host app
    // The wall clock stands at this time (settable) instead of running.
    std::optional<std::chrono::system_clock::time_point> fixedTime;
};

// Every platform kind with its desktop backend, chosen here once for the host, the tests and
// the benchmarks: SQLite key-value store, libcurl HTTP client, FFmpeg media probe, the
// simulated AR service and tracking kit, a directory gallery and share sheet, a picture-only
// or OpenGL renderer, and the Java bridge given, an embedded JVM or a recording host.
class DesktopPlatform {
public:
    // Creates the data directory and opens the key-value store inside it; null with *error set
    // when either fails. *notice tells of a store that had to be recovered.
    static std::unique_ptr<platform::KeyValueStore> OpenStore(const std::filesystem::path& dataDirectory,
                                                              std::string* error, std::string* notice = nullptr);

    // Over a store opened with OpenStore (the host writes launch keys before the start).
    DesktopPlatform(const DesktopPlatformOptions& options, std::unique_ptr<platform::KeyValueStore> store);
    ~DesktopPlatform();

    engine::Services services();
    engine::DesktopApplication& app() { return app_; }
    platform::KeyValueStore& store() { return *store_; }
    platform::HttpClient& http() { return *http_; }
    platform::MediaProbe& media() { return *media_; }
    platform::JavaBridge& java() { return *java_; }
    // The recording host; null when the bridge is another.
    RecordingJavaHost* recordingJava() { return recording_.get(); }
    // Why the JVM asked for could not be started (the recording host stands in); empty otherwise.
    const std::string& javaNote() const { return javaNote_; }
    platform::ARWorld& ar() { return ar_; }
    platform::ImageTrackingKit& tracking() { return tracking_; }
    DirectoryGallery& gallery() { return gallery_; }
    DirectoryShareSheet& share() { return share_; }
    // The clock standing at fixedTime; null when the clock runs.
    engine::FixedClock* fixedClock() { return fixed_ ? &*fixed_ : nullptr; }
    engine::FrameRenderer& renderer();
    // The OpenGL renderer; null when nothing is drawn.
    backends::render::GlFrameRenderer* gl() { return gl_.get(); }
    // Why OpenGL was asked for and is not there; empty otherwise.
    const std::string& renderingNote() const { return renderingNote_; }

private:
    engine::DesktopApplication app_;
    std::unique_ptr<platform::KeyValueStore> store_;
    std::string caBundle_;
    std::unique_ptr<platform::HttpClient> curl_;
    platform::HttpClient* http_;
    std::unique_ptr<platform::MediaProbe> media_;
    std::string javaNote_;
    std::unique_ptr<platform::JavaBridge> jni_;
    std::unique_ptr<RecordingJavaHost> recording_;
    platform::JavaBridge* java_;
    platform::ARWorld ar_;
    platform::ImageTrackingKit tracking_;
    DirectoryGallery gallery_;
    DirectoryShareSheet share_;
    engine::SystemClock system_;
    std::optional<engine::FixedClock> fixed_;
    backends::http::OpenSslCertificateVerifier certificates_;
    CameraPictureRenderer picture_;
    std::unique_ptr<backends::render::GlFrameRenderer> gl_;
    std::string renderingNote_;
};

}  // namespace kestro::backends::desktop
