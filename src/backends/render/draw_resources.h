#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/render/draw_preparation.h"
#include "kestro/backends/render/font_atlas.h"
#include "kestro/backends/render/gl_mesh_cache.h"
#include "kestro/backends/render/gl_object.h"
#include "kestro/backends/render/gl_texture_cache.h"
#include "kestro/backends/render/unlit_program.h"
#include "kestro/backends/render/vertex_stream.h"
#include "kestro/backends/render/video_surfaces.h"

namespace kestro::backends::render {

// What the painters share while drawing a frame; owned by the renderer, used with its context
// current.
struct DrawResources {
    DrawResources(backends::media::MediaProbeOptions media, bool waitForVideoFrames);

    UnlitProgram program;
    GlTextureCache textures;
    GlMeshCache meshes;
    VideoSurfaces videos;
    VertexStream stream;
    FontAtlas font;
    GlObject fontTexture;
    // Overrides a picture's own wrap mode where its edges must not bleed into each other.
    GlObject clampSampler;
    // Colour textures of the camera targets already drawn this frame, by their render texture.
    std::unordered_map<const engine::RenderTexture*, unsigned> drawnTargets;
    // Shader names already reported as unknown.
    std::set<std::string> reportedShaders;
    DrawPreparation preparation;
};

}  // namespace kestro::backends::render
