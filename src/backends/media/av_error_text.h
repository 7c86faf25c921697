#pragma once

#include <string>

namespace engine {

// FFmpeg's own words for one of its error codes.
std::string AvErrorText(int code);

}  // namespace engine
