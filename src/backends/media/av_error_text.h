#pragma once

#include <string>

namespace kestro::backends::media {

// FFmpeg's own words for one of its error codes.
std::string AvErrorText(int code);

}  // namespace kestro::backends::media
