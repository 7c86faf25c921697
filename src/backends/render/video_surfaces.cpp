/*
 * Keeps one decoder and one texture per video player and brings them up to date from the scene.
 * Update picks the players that show something, asks each decoder for the picture at the player's
 * time, and passes new pictures to Show, which uploads them and fills the target texture's pixels.
 * ForObject and ForTarget then look among the surfaces marked as showing, so they reflect the last
 * Update.
 */
#include "kestro/backends/render/video_surfaces.h"

#include <cstring>

#include <epoxy/gl.h>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/engine/log.h"

namespace kestro::backends::render {

using backends::media::VideoFrame;
using engine::RenderTexture;

namespace {

// Nearest-pixel copy of a frame into a target of another size.
void CopyInto(RenderTexture& target, const VideoFrame& frame) {
    auto& out = target.pixels();
    const int tw = target.width();
    const int th = target.height();
    out.resize(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 4);
    // Equal sizes need no mapping, so all the rows go over in one copy.
    if (tw == frame.width && th == frame.height) {
        std::memcpy(out.data(), frame.pixels.data(), out.size());
        return;
    }
    for (int y = 0; y < th; ++y) {
        // Scales by whole-number division: from 4 rows to 2, rows 0 and 1 read 0 and 2; from 2 to
        // 4, rows 0 to 3 read 0, 0, 1, 1. The result stays below the frame's height because y is
        // below th. The wide type keeps the product from overflowing.
        const int sy = static_cast<int>((static_cast<long long>(y) * frame.height) / th);
        for (int x = 0; x < tw; ++x) {
            const int sx = static_cast<int>((static_cast<long long>(x) * frame.width) / tw);
            std::memcpy(&out[(static_cast<std::size_t>(y) * tw + x) * 4],
                        &frame.pixels[(static_cast<std::size_t>(sy) * frame.width + sx) * 4], 4);
        }
    }
}

}  // namespace

VideoSurfaces::VideoSurfaces(backends::media::MediaProbeOptions options, bool waitForFrames)
    : options_(backends::media::SharingFetches(std::move(options))), wait_(waitForFrames) {}

void VideoSurfaces::Update(const engine::Scene& scene, const engine::Application* app) {
    // Players met below are marked seen again. Whatever stays unmarked is dropped at the end,
    // including players that are no longer live.
    for (auto& [player, surface] : surfaces_) surface.seen = false;
    for (platform::VideoPlayer* player : scene.FindAllOfType<platform::VideoPlayer>()) {
        if (!player->isLive()) continue;
        Surface& surface = surfaces_[player];
        surface.seen = true;
        surface.showing = false;
        // A prepared player paused at time zero has not started and shows nothing; one paused
        // later still does.
        const bool shows = player->isPrepared() && (player->isPlaying() || player->time() > 0.0);
        if (!shows) {
            // Stopped: the last picture stays until the player plays again or its object is
            // hidden, so a clip stopped at its end never leaves an empty surface for a frame.
            surface.showing = surface.serial != 0 && surface.address == player->preparedUrl();
            continue;
        }
        const std::string& address = player->preparedUrl();
        // The same address named from a different kind of source also needs a new decoder.
        if (!surface.decoder || surface.address != address ||
            surface.namedByPublic != player->preparedNamedByPublicDocument()) {
            // Starting over drops the old texture and sets the serial to 0, so the previous clip's
            // picture cannot pass for the new one's. The reset clears the seen mark too, so it is
            // set again.
            surface = Surface{};
            surface.seen = true;
            surface.address = address;
            surface.namedByPublic = player->preparedNamedByPublicDocument();
            backends::media::MediaProbeOptions options = options_;
            if (app) options.packagedFolder = app->packagedDirectory();
            surface.decoder = std::make_unique<backends::media::VideoFrameDecoder>(address, surface.namedByPublic,
                                                                                   std::move(options));
        }
        const VideoFrame* frame = surface.decoder->FrameAt(player->time(), wait_);
        if (!frame) {
            const std::string error = surface.decoder->error();
            // Logged once per surface, as the same failure would otherwise be reported on each
            // update.
            if (!error.empty() && !surface.errorLogged) {
                surface.errorLogged = true;
                engine::LogError("VideoPlayer: cannot decode " + player->preparedUrl() + ": " + error);
            }
            continue;
        }
        surface.object = &player->gameObject();
        surface.target = player->drawTarget.get();
        // A picture already uploaded keeps its serial, so a slow clip costs no upload on the
        // updates between its frames.
        if (frame->serial != surface.serial) Show(surface, *frame, player->drawTarget.get());
        surface.showing = true;
    }
    // The keys are plain pointers, so the entry of a player that has gone must not outlive this
    // update. Erasing it also ends its decoder.
    std::erase_if(surfaces_, [](const auto& item) { return !item.second.seen; });
}

void VideoSurfaces::Show(Surface& surface, const VideoFrame& frame, RenderTexture* target) {
    surface.serial = frame.serial;
    if (!surface.texture) surface.texture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, surface.texture.id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The storage is reused while the size stays the same; a new size, or the first frame,
    // allocates it afresh.
    if (surface.width == frame.width && surface.height == frame.height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.pixels.data());
        // GL's default minifying filter expects mipmaps, and there are none here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        surface.width = frame.width;
        surface.height = frame.height;
    }
    if (target && target->width() > 0 && target->height() > 0) CopyInto(*target, frame);
}

std::optional<GlTextureRef> VideoSurfaces::ForObject(const engine::GameObject& object) const {
    // The flag in the result says the rows run top to bottom, so the painter flips the picture
    // when sampling.
    for (const auto& [player, surface] : surfaces_)
        if (surface.showing && surface.object == &object) return GlTextureRef{surface.texture.id(), true};
    return std::nullopt;
}

std::optional<GlTextureRef> VideoSurfaces::ForTarget(const RenderTexture* target) const {
    // Surfaces without a target hold null, so a null request would otherwise match one of them.
    if (!target) return std::nullopt;
    for (const auto& [player, surface] : surfaces_)
        if (surface.showing && surface.target == target) return GlTextureRef{surface.texture.id(), true};
    return std::nullopt;
}

}  // namespace kestro::backends::render
