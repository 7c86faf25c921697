/*
 * Turns an address into a frame source by testing cases in a fixed order: empty text is refused,
 * then a camera device, then a folder, and the rest goes to the video file reader.
 */
#include "kestro/backends/tracking/frame_sources.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "kestro/backends/media/video_file_frames.h"

namespace kestro::backends::tracking {

std::unique_ptr<platform::FrameSource> OpenFrameSource(const std::string& address, std::string* error) {
    if (address.empty()) {
        if (error) *error = "no camera feed given";
        return nullptr;
    }
#ifdef __linux__
    if (std::string_view(address).starts_with("/dev/video")) return OpenV4l2Frames(address, error);
#endif
    std::error_code ec;
    // The error_code overload gives false for a missing path rather than throwing, so such an
    // address falls through to the video reader.
    if (std::filesystem::is_directory(address, ec)) return OpenImageSequenceFrames(address, error);
    return backends::media::OpenVideoFileFrames(address, error);
}

}  // namespace kestro::backends::tracking
