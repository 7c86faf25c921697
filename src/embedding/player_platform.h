#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kestro/backends/desktop/directory_gallery.h"
#include "kestro/backends/http/openssl_certificate_verifier.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/clock.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/graphics/drawing_surface.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/java/java_bridge.h"
#include "kestro/platform/media/media_probe.h"
#include "kestro/platform/storage/key_value_store.h"

namespace kestro::embedding {

struct PlayerPlatformOptions {
    std::filesystem::path dataDirectory;
    std::filesystem::path packagedDirectory;
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool android = true;
    std::string caBundle;                  // on top of the system store; the ca_bundle setting when empty
    platform::JavaBridge* java = nullptr;  // the host app's VM; must outlive the platform
};

// The services of an embedded player, from the backends every platform has: the SQLite store,
// the libcurl client, the FFmpeg probe sharing one fetch per clip with the drawn video, the
// host's own VM, the AR service (the simulation until a phone's service is ported), saved and
// shared files in the data directory, and frames drawn on the host's surface.
class PlayerPlatform {
public:
    PlayerPlatform(const PlayerPlatformOptions& options, std::unique_ptr<platform::KeyValueStore> store);
    ~PlayerPlatform();

    engine::Services services();
    engine::DesktopApplication& app() { return app_; }
    platform::KeyValueStore& store() { return *store_; }
    platform::ARWorld& ar() { return ar_; }
    backends::desktop::DirectoryGallery& gallery() { return gallery_; }
    backends::desktop::DirectoryShareSheet& share() { return share_; }
    platform::DrawingSurface& surface() { return *surface_; }

private:
    engine::DesktopApplication app_;
    std::unique_ptr<platform::KeyValueStore> store_;
    std::unique_ptr<platform::HttpClient> http_;
    backends::media::MediaProbeOptions media_;  // its fetcher sends through http_
    std::unique_ptr<platform::MediaProbe> probe_;
    platform::JavaBridge* java_;
    platform::ARWorld ar_;
    platform::ImageTrackingKit tracking_;
    backends::desktop::DirectoryGallery gallery_;
    backends::desktop::DirectoryShareSheet share_;
    engine::SystemClock clock_;
    backends::http::OpenSslCertificateVerifier certificates_;
    std::unique_ptr<platform::DrawingSurface> surface_;
};

}  // namespace kestro::embedding
