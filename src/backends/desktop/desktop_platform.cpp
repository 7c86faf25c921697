/*
 * Builds the desktop backends from one options value and hands them to the engine as a table of
 * pointers. The constructor settles each choice once: the given or the libcurl HTTP client, one of
 * three Java bridges, a fixed or running clock, and OpenGL or picture-only rendering. Later calls
 * only read those choices. The platform owns what it made itself, while a client or bridge passed
 * in through the options is merely pointed to.
 */
#include "kestro/backends/desktop/desktop_platform.h"

#include <system_error>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/backends/jvm/embedded_jvm.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/backends/storage/sqlite_key_value_store.h"
#include "kestro/platform/http/ca_bundle.h"

namespace kestro::backends::desktop {

using backends::media::MediaProbeOptions;

namespace {

// Takes the adopted CA bundle as its own argument, because options.caBundle may be empty while a
// bundle from the settings applies.
platform::HttpClientOptions HttpOptions(const DesktopPlatformOptions& options, const std::string& caBundle) {
    platform::HttpClientOptions http;
    http.caBundlePath = caBundle;
    http.observer = options.httpObserver;
    http.takenAsPublic = options.httpTakenAsPublic;
    return http;
}

MediaProbeOptions MediaOptions(const DesktopPlatformOptions& options, platform::HttpClient& http) {
    MediaProbeOptions media;
    media.packagedFolder = options.packagedDirectory;
    // The probe and the drawn video surfaces share one fetcher over the platform's own client, so
    // each clip is transferred once, under its rules, and reported like every other request.
    media.fetcher = backends::media::MakeMediaFetcher(http);
    return media;
}

// Null means that no embedded JVM is in use, and the constructor then falls through to the next
// choice of bridge.
std::unique_ptr<platform::JavaBridge> JniUnless(const DesktopPlatformOptions& options, std::string* error) {
    if (options.java || options.jniClassPath.empty()) return nullptr;
    return backends::jvm::MakeJniJavaBridge(options.jniClassPath, error);
}

std::unique_ptr<RecordingJavaHost> RecordingHostUnless(const DesktopPlatformOptions& options,
                                                       const platform::JavaBridge* jni) {
    // A recording host is made only when neither other bridge exists, so java_ ends up with
    // exactly one source.
    if (options.java || jni) return nullptr;
    auto host = std::make_unique<RecordingJavaHost>();
    if (options.everyJavaClassExists) host->DeclareAllClasses();
    return host;
}

}  // namespace

std::unique_ptr<platform::KeyValueStore> DesktopPlatform::OpenStore(const std::filesystem::path& dataDirectory,
                                                                    std::string* error, std::string* notice) {
    return backends::storage::OpenDataDirectoryStore(dataDirectory, error, notice);
}

// Members are initialised in the order the header declares them, and several feed the next:
// caBundle_ before curl_ before http_, and javaNote_ before jni_ before recording_ before java_.
// Reordering the declarations would make an initialiser read a member that is not built yet.
DesktopPlatform::DesktopPlatform(const DesktopPlatformOptions& options, std::unique_ptr<platform::KeyValueStore> store)
    : app_(options.dataDirectory, options.packagedDirectory, options.screenWidth, options.screenHeight,
           options.android),
      store_(std::move(store)), caBundle_(platform::AdoptCaBundle(options.caBundle)),
      curl_(options.http ? nullptr : backends::http::MakeCurlHttpClient(HttpOptions(options, caBundle_))),
      http_(options.http ? options.http : curl_.get()), jni_(JniUnless(options, &javaNote_)),
      recording_(RecordingHostUnless(options, jni_.get())), java_(options.java ? options.java
                                                                  : jni_       ? jni_.get()
                                                                               : recording_.get()),
      gallery_(options.dataDirectory / "gallery"), share_(options.dataDirectory / "share") {
    const MediaProbeOptions media = MediaOptions(options, *http_);
    media_ = backends::media::MakeFfmpegMediaProbe(media);
    if (options.fixedTime) fixed_.emplace(*options.fixedTime);
    if (options.rendering == DesktopRendering::Gl) {
        backends::render::GlRendererOptions gl;
        // The same media options, fetcher included, go to the renderer and the probe.
        gl.media = media;
        gl.waitForVideoFrames = options.waitForVideoFrames;
        // If this yields null, renderer() falls back to the camera picture renderer and
        // renderingNote_ is where the reason goes.
        gl_ = backends::render::GlFrameRenderer::Create(gl, &renderingNote_);
    }
}

// Defined here because the header only forward-declares GlFrameRenderer, and destroying gl_ needs
// the complete type.
DesktopPlatform::~DesktopPlatform() = default;

engine::FrameRenderer& DesktopPlatform::renderer() {
    if (gl_) return *gl_;
    return picture_;
}

// Most entries point at members of this object, so the returned table must not be used after the
// platform is gone.
engine::Services DesktopPlatform::services() {
    engine::Services services;
    services.application = &app_;
    services.store = store_.get();
    services.http = http_;
    services.media = media_.get();
    services.java = java_;
    services.ar = &ar_;
    services.tracking = &tracking_;
    services.gallery = &gallery_;
    services.share = &share_;
    // The cast gives both branches a common type, since the two clocks are different classes.
    services.clock = fixed_ ? static_cast<engine::Clock*>(&*fixed_) : &system_;
    services.renderer = &renderer();
    services.certificates = &certificates_;
    services.pictures = &backends::graphics::Codec();
    services.compressor = &backends::graphics::Compressor();
    // These services deliver finished work when polled, so one left out of this list would have to
    // be polled by other means.
    services.polled = {services.http, services.gallery, services.share};
    return services;
}

}  // namespace kestro::backends::desktop
