#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/media/video_frame_decoder.h"
#include "kestro/backends/render/gl_object.h"
#include "kestro/backends/render/gl_texture_cache.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/media/media_probe.h"
#include "kestro/platform/media/video_player.h"

namespace kestro::backends::render {

// The pictures of the scene's video players. A player shows its video from its first frame of
// playback; paused, at the end or stopped, it keeps its last picture until it plays again or
// its object is hidden. The picture goes on a mesh renderer or raw image on the player's own
// object, in its target texture, and on any raw image that shows that target texture.
class VideoSurfaces {
public:
    // With waitForFrames, each frame shows exactly the picture at the player's time (decoding
    // may hold up the frame); without, whatever is decoded by then.
    VideoSurfaces(backends::media::MediaProbeOptions options, bool waitForFrames);

    // Decodes every showing player's picture for its time and uploads it.
    void Update(const engine::Scene& scene, const engine::Application* app);

    std::optional<GlTextureRef> ForObject(const engine::GameObject& object) const;
    std::optional<GlTextureRef> ForTarget(const engine::RenderTexture* target) const;

private:
    struct Surface {
        std::string address;
        bool namedByPublic = false;
        std::unique_ptr<backends::media::VideoFrameDecoder> decoder;
        GlObject texture;
        int width = 0;
        int height = 0;
        std::uint64_t serial = 0;
        bool showing = false;
        bool seen = false;
        bool errorLogged = false;
        const engine::GameObject* object = nullptr;
        const engine::RenderTexture* target = nullptr;
    };

    void Show(Surface& surface, const backends::media::VideoFrame& frame, engine::RenderTexture* target);

    backends::media::MediaProbeOptions options_;
    bool wait_;
    std::unordered_map<const platform::VideoPlayer*, Surface> surfaces_;
};

}  // namespace kestro::backends::render
