#pragma once

#include <cstdint>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"

namespace kestro::bench {

// A photo-like square picture as PNG, so that the codec has real work to do; `seed` tells
// pictures apart.
inline std::vector<std::uint8_t> PhotoPng(int side, int seed) {
    engine::Texture texture(side, side);
    auto& pixels = texture.pixels();
    std::uint32_t noise = 2166136261u ^ static_cast<std::uint32_t>(seed);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            auto* p = &pixels[static_cast<std::size_t>(y * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(x + seed * 5 + (noise >> 28));
            p[1] = static_cast<std::uint8_t>(y + (noise >> 27));
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
            p[3] = 255;
        }
    }
    return backends::graphics::EncodePng(texture);
}

}  // namespace kestro::bench
