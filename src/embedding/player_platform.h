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
    std::string caBundle;                // on top of the system store; the ca_bundle setting when empty
    engine::JavaBridge* java = nullptr;  // the host app's VM; must outlive the platform
};

// The services of an embedded player, from the backends every platform has: the SQLite store,
// the libcurl client, the FFmpeg probe sharing one fetch per clip with the drawn video, the
// host's own VM, the AR service (the simulation until a phone's service is ported), saved and
// shared files in the data directory, and frames drawn on the host's surface.
class PlayerPlatform {
public:
    PlayerPlatform(const PlayerPlatformOptions& options, std::unique_ptr<engine::KeyValueStore> store);
    ~PlayerPlatform();

    engine::Services services();
    engine::DesktopApplication& app() { return app_; }
    engine::KeyValueStore& store() { return *store_; }
    engine::ARWorld& ar() { return ar_; }
    engine::DirectoryGallery& gallery() { return gallery_; }
    engine::DirectoryShareSheet& share() { return share_; }
    engine::DrawingSurface& surface() { return *surface_; }

private:
    engine::DesktopApplication app_;
    std::unique_ptr<engine::KeyValueStore> store_;
    std::unique_ptr<engine::HttpClient> http_;
    engine::MediaProbeOptions media_;  // its fetcher sends through http_
    std::unique_ptr<engine::MediaProbe> probe_;
    engine::JavaBridge* java_;
    engine::ARWorld ar_;
    engine::ImageTrackingKit tracking_;
    engine::DirectoryGallery gallery_;
    engine::DirectoryShareSheet share_;
    engine::SystemClock clock_;
    engine::OpenSslCertificateVerifier certificates_;
    std::unique_ptr<engine::DrawingSurface> surface_;
};

}  // namespace kestro::embedding
