#pragma once

#include <memory>
#include <string>

#include "kestro/platform/engine/texture.h"

namespace kestro::platform {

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
    virtual Status Next(std::shared_ptr<engine::Texture>* frame, std::string* error) = 0;
};

}  // namespace kestro::platform
