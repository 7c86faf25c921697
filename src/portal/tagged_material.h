#pragma once

#include <memory>
#include <string_view>

#include "kestro/platform/engine/material.h"

namespace kestro::Portal {

// The first material of the renderer on the active object with this tag; null (with an error
// logged) when there is no such object or it has no material.
std::shared_ptr<engine::Material> MaterialOfTagged(std::string_view tag);

}  // namespace kestro::Portal
