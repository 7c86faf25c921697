#pragma once

#include <memory>
#include <string>

#include "platform/engine/texture.h"

namespace kestro::engine {

// Where camera pictures come from: a video file, a folder of frames or a live camera. Pictures
// are RGBA32, rows top to bottom.
class FrameSource {
public:
    enum class Status {
        Frame,   // *frame holds the next picture
        NotYet,  // a live camera has no new picture yet
        Ended,   // a file or folder has no more pictures
        Failed,  // the feed cannot go on; *error says why
    };

    virtual ~FrameSource() = default;
    virtual Status Next(std::shared_ptr<Texture>* frame, std::string* error) = 0;
};

// A folder is read as a sequence of PNG or JPEG frames in name order; on Linux a path under
// /dev/video is a camera; anything else is a video file. Null with *error set when it cannot
// be opened.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& address, std::string* error);

std::unique_ptr<FrameSource> OpenVideoFileFrames(const std::string& path, std::string* error);
std::unique_ptr<FrameSource> OpenImageSequenceFrames(const std::string& folder, std::string* error);
#ifdef __linux__
std::unique_ptr<FrameSource> OpenV4l2Frames(const std::string& device, std::string* error);
#endif

}  // namespace kestro::engine
