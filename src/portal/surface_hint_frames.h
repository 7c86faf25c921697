#pragma once

#include <memory>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro::Portal::ScenePieces {

// The frames of the surface hint: a phone held over a floor, sweeping from side to side as a
// person does while the surface is searched.
std::vector<std::shared_ptr<engine::Texture>> SurfaceHintFrames();

}  // namespace kestro::Portal::ScenePieces
