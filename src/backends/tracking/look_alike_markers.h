#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro::backends::tracking {

// Two marker pictures the recogniser takes for one another: with only picture `found` loaded, a
// camera view of picture `shown` is recognised as it (crops, zooms and near-copies of one
// picture do this).
struct LookAlikeMarkers {
    std::size_t shown = 0;
    std::size_t found = 0;
};

// Every such ordered pair among the pictures, by index; pictures that are null or that have no
// features take no part.
std::vector<LookAlikeMarkers> FindLookAlikeMarkers(const std::vector<std::shared_ptr<const engine::Texture>>& pictures);

}  // namespace kestro::backends::tracking
