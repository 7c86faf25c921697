/*
 * Builds the desktop backends from one options struct and hands them out as plain pointers in a
 * Services value. The platform owns each of them except the Java bridge, so it must outlive
 * whatever uses those services.
 */
#include "shell/module/desktop_platform.h"
#include "backends/http/curl_http_client.h"
#include "backends/media/ffmpeg_media_probe.h"

namespace shell {
namespace {

engine::HttpClientOptions HttpOptions(const DesktopPlatformOptions& options) {
    engine::HttpClientOptions http;
    http.caBundlePath = options.caBundle;
    return http;
}

// The CA bundle given once in the options reaches both the HTTP client and the media probe, so the
// two work with the same extra certificates.
engine::MediaProbeOptions MediaOptions(const DesktopPlatformOptions& options) {
    engine::MediaProbeOptions media;
    media.caFile = options.caBundle;
    media.packagedFolder = options.packagedDirectory;
    return media;
}

}  // namespace

// Static because the path is needed before a platform exists: the constructor takes a store that
// is already open. A data directory of "/data" gives "/data/prefs.sqlite".
std::filesystem::path DesktopPlatform::StoreFile(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "prefs.sqlite";
}

DesktopPlatform::DesktopPlatform(const DesktopPlatformOptions& options, engine::JavaBridge& java,
                                 std::unique_ptr<engine::KeyValueStore> store)
    : app_(options.dataDirectory, options.packagedDirectory, options.screenWidth, options.screenHeight,
           options.android),
      store_(std::move(store)),
      http_(engine::MakeCurlHttpClient(HttpOptions(options))),
      media_(engine::MakeFfmpegMediaProbe(MediaOptions(options))),
      java_(java),
      gallery_(options.dataDirectory / "gallery"),
      share_(options.dataDirectory / "share") {}

// Each call fills a new struct, but the pointers lead to the same members every time.
engine::Services DesktopPlatform::services() {
    engine::Services services;
    services.application = &app_;
    services.store = store_.get();
    services.http = http_.get();
    services.media = media_.get();
    services.java = &java_;
    services.ar = &ar_;
    services.tracking = &tracking_;
    services.gallery = &gallery_;
    services.share = &share_;
    services.clock = &clock_;
    services.renderer = &renderer_;
    // Repeats three pointers from the struct itself, so this line has to come after the ones that
    // set them.
    services.polled = {services.http, services.gallery, services.share};
    return services;
}

}  // namespace shell
