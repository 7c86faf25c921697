/*
 * Sets up what the painters share, which needs a current OpenGL context: the video surfaces get
 * the media options, and draw preparation gets 3000 microseconds, or 3 ms, of each frame.
 */
#include "kestro/backends/render/draw_resources.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"

#include <epoxy/gl.h>

namespace kestro::backends::render {
namespace {

// Of each frame, spent readying what the scene has not yet drawn.
constexpr std::chrono::microseconds kPreparationBudget{3000};

}  // namespace

DrawResources::DrawResources(backends::media::MediaProbeOptions media, bool waitForVideoFrames)
    : videos(std::move(media), waitForVideoFrames), clampSampler(GlObject::Make(GlKind::Sampler)),
      preparation(kPreparationBudget) {
    glSamplerParameteri(clampSampler.id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(clampSampler.id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Linear without mipmaps, so a texture that has only its base level can be sampled.
    glSamplerParameteri(clampSampler.id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(clampSampler.id(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace kestro::backends::render
