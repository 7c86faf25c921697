#pragma once

#include <memory>
#include <string>

#include "kestro/platform/tracking/frame_source.h"

namespace kestro::backends::media {

// The pictures of a video file, decoded with FFmpeg. Null with *error set when it cannot be opened.
std::unique_ptr<platform::FrameSource> OpenVideoFileFrames(const std::string& path, std::string* error);

}  // namespace kestro::backends::media
