#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/graphics/drawing_surface.h"

namespace kestro::embedding {

// The drawing surface this build of the library draws on; each shared library links exactly
// one body of it. media: how drawn video opens its clips (the fetcher shared with the probe).
std::unique_ptr<platform::DrawingSurface> MakeHostDrawingSurface(const backends::media::MediaProbeOptions& media);

// Writes the last frame drawn on a surface MakeHostDrawingSurface made as an image file (PNG or
// JPEG by its extension); false, with *error set, when none was drawn or it cannot be written.
bool SaveDrawnFrame(platform::DrawingSurface& surface, const std::filesystem::path& file, std::string* error);

}  // namespace kestro::embedding
