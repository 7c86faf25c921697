/*
 * Resolves a tag to a material by way of the object's renderer. Each step passes a null on to the
 * next, so every way of failing ends in the same single log entry and a null result.
 */
#include "kestro/portal/tagged_material.h"

#include <string>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/rendering.h"

namespace kestro::Portal {

std::shared_ptr<engine::Material> MaterialOfTagged(std::string_view tag) {
    engine::GameObject* object = engine::FindTagged(tag);
    auto* renderer = object ? object->FindComponent<engine::Renderer>() : nullptr;
    auto material = renderer ? renderer->material() : nullptr;
    if (!material) engine::LogError("No material on an object tagged \"" + std::string(tag) + "\"");
    return material;
}

}  // namespace kestro::Portal
