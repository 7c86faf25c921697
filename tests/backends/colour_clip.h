/*
 * Makes small solid-colour video clips for tests, so that the frame on show can be told from its
 * colour alone.
 */
#pragma once

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestro::test {

// Writes an uncompressed YUV 4:4:4 clip (y4m) at 10 frames per second, each frame one RGB colour.
inline std::filesystem::path WriteColourClip(const std::filesystem::path& file,
                                             const std::vector<std::array<int, 3>>& frames, int side = 16) {
    std::ofstream out(file, std::ios::binary);
    out << "YUV4MPEG2 W" << side << " H" << side << " F10:1 Ip A1:1 C444\n";
    const auto plane = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    for (const auto& rgb : frames) {
        const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
        // These are the BT.601 limited-range weights: luma runs from 16 for black to 235 for
        // white. Pure red (255, 0, 0) becomes Y 81, U 90, V 240. Rounding costs a little, so
        // compare decoded colours with a tolerance.
        const auto y = static_cast<char>(std::lround(16 + 65.481 * r + 128.553 * g + 24.966 * b));
        const auto u = static_cast<char>(std::lround(128 - 37.797 * r - 74.203 * g + 112.0 * b));
        const auto v = static_cast<char>(std::lround(128 + 112.0 * r - 93.786 * g - 18.214 * b));
        out << "FRAME\n" << std::string(plane, y) << std::string(plane, u) << std::string(plane, v);
    }
    return file;
}

}  // namespace kestro::test
