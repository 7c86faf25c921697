#pragma once

#include <map>
#include <memory>
#include <string>

#include "kestro/platform/engine/texture.h"

namespace kestro {

// Address text to texture, compared byte for byte (letter case matters).
using TextureLookup = std::map<std::string, std::shared_ptr<engine::Texture>>;

}  // namespace kestro
