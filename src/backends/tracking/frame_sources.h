#pragma once

#include <memory>
#include <string>

#include "kestro/platform/tracking/frame_source.h"

namespace kestro::backends::tracking {

// A folder is read as a sequence of PNG or JPEG frames in name order; on Linux a path under
// /dev/video is a camera; anything else is a video file. Null with *error set when it cannot
// be opened.
std::unique_ptr<platform::FrameSource> OpenFrameSource(const std::string& address, std::string* error);

std::unique_ptr<platform::FrameSource> OpenImageSequenceFrames(const std::string& folder, std::string* error);
#ifdef __linux__
std::unique_ptr<platform::FrameSource> OpenV4l2Frames(const std::string& device, std::string* error);
#endif

}  // namespace kestro::backends::tracking
