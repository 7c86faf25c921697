#pragma once

#include <chrono>
#include <string>

namespace kestro::Portal {

// "Image_" + the local date and time as yyyy-MM-dd_HH-mm-ss + ".png".
std::string ShareFileName(std::chrono::system_clock::time_point now);

}  // namespace kestro::Portal
