#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backends/desktop/camera_picture_renderer.h"
#include "backends/desktop/directory_gallery.h"
#include "platform/ar/image_tracking.h"
#include "platform/ar/plane_detection.h"
#include "platform/device/gallery.h"
#include "platform/engine/application.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"
#include "platform/http/http_client.h"
#include "platform/java/java_bridge.h"
#include "platform/media/media_probe.h"
#include "platform/storage/key_value_store.h"

namespace shell {

struct DesktopPlatformOptions {
    std::filesystem::path dataDirectory;
    std::filesystem::path packagedDirectory;  // the module's own packaged files
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool android = true;
    std::string caBundle;  // extra trusted CA certificates (PEM file), on top of the system store
};

// Every platform kind with its desktop backend: the simulated AR service and tracking kit, a
// directory gallery and share sheet, the picture-only renderer. The host's Java classes are
// reached through the bridge the caller gives, which must outlive the platform.
class DesktopPlatform {
public:
    // Over the key-value store the caller opened at StoreFile (the host writes launch keys first).
    DesktopPlatform(const DesktopPlatformOptions& options, engine::JavaBridge& java,
                    std::unique_ptr<engine::KeyValueStore> store);

    engine::Services services();
    engine::DesktopApplication& app() { return app_; }
    engine::KeyValueStore& store() { return *store_; }
    engine::HttpClient& http() { return *http_; }
    engine::MediaProbe& media() { return *media_; }
    engine::ARWorld& ar() { return ar_; }
    engine::ImageTrackingKit& tracking() { return tracking_; }
    engine::DirectoryGallery& gallery() { return gallery_; }
    engine::DirectoryShareSheet& share() { return share_; }
    // The key-value store's file inside a data directory.
    static std::filesystem::path StoreFile(const std::filesystem::path& dataDirectory);

private:
    engine::DesktopApplication app_;
    std::unique_ptr<engine::KeyValueStore> store_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<engine::MediaProbe> media_;
    engine::JavaBridge& java_;
    engine::ARWorld ar_;
    engine::ImageTrackingKit tracking_;
    engine::DirectoryGallery gallery_;
    engine::DirectoryShareSheet share_;
    engine::SystemClock clock_;
    engine::CameraPictureRenderer renderer_;
};

}  // namespace shell
