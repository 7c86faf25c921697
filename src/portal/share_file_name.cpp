/*
 * Names a picture after the local time in whole seconds, so two calls within the same second give
 * the same name.
 */
#include "kestro/portal/share_file_name.h"

#include <ctime>

namespace kestro::Portal {

std::string ShareFileName(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return "Image_" + std::string(stamp, length) + ".png";
}

}  // namespace kestro::Portal
