/*
 * Builds the backends of an embedded player and hands them out as one table of plain pointers. The
 * constructor makes the HTTP client, wraps it in media options and gives the same options to the
 * media probe and the drawing surface, so both fetch through one client. services() gathers
 * addresses from the finished object and passes on no ownership, so whoever holds the table must
 * be gone before the platform is.
 */
#include "kestro/embedding/player_platform.h"

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/embedding/drawing_surface_choice.h"
#include "kestro/platform/http/ca_bundle.h"

namespace kestro::embedding {
namespace {

// Clips are fetched through the platform's own client, each once for the probe and the surface.
backends::media::MediaProbeOptions MediaOptions(const PlayerPlatformOptions& options, platform::HttpClient& http) {
    backends::media::MediaProbeOptions media;
    media.packagedFolder = options.packagedDirectory;
    media.fetcher = backends::media::MakeMediaFetcher(http);
    return media;
}

platform::HttpClientOptions HttpOptions(const std::string& caBundle) {
    platform::HttpClientOptions http;
    http.caBundlePath = caBundle;
    return http;
}

}  // namespace

// Members are built in the order the class declares them: http_ has to exist before media_ takes a
// fetcher from it, and media_ before the probe and the surface.
PlayerPlatform::PlayerPlatform(const PlayerPlatformOptions& options, std::unique_ptr<platform::KeyValueStore> store)
    : app_(options.dataDirectory, options.packagedDirectory, options.screenWidth, options.screenHeight,
           options.android),
      store_(std::move(store)),
      http_(backends::http::MakeCurlHttpClient(HttpOptions(platform::AdoptCaBundle(options.caBundle)))),
      media_(MediaOptions(options, *http_)), probe_(backends::media::MakeFfmpegMediaProbe(media_)), java_(options.java),
      gallery_(options.dataDirectory / "gallery"), share_(options.dataDirectory / "share"),
      surface_(MakeHostDrawingSurface(media_)) {}

PlayerPlatform::~PlayerPlatform() = default;

engine::Services PlayerPlatform::services() {
    engine::Services services;
    services.application = &app_;
    services.store = store_.get();
    services.http = http_.get();
    services.media = probe_.get();
    services.java = java_;
    services.ar = &ar_;
    services.tracking = &tracking_;
    services.gallery = &gallery_;
    services.share = &share_;
    services.clock = &clock_;
    services.certificates = &certificates_;
    services.pictures = &backends::graphics::Codec();
    services.compressor = &backends::graphics::Compressor();
    services.renderer = &surface_->renderer();
    // This list copies pointers assigned above, so it has to stay below them.
    services.polled = {services.http, services.gallery, services.share};
    return services;
}

}  // namespace kestro::embedding
