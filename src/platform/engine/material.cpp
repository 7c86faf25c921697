/*
 * Looks properties up in three separate maps, so one name may hold a number, a colour and a
 * texture at once. The getters use find rather than operator[], so reading an unset name does not
 * create it and HasProperty stays correct.
 */
#include "kestro/platform/engine/material.h"

namespace kestro::engine {

float Material::GetFloat(const std::string& property) const {
    const auto it = numbers_.find(property);
    return it == numbers_.end() ? 0.0f : it->second;
}

glm::vec4 Material::GetColor(const std::string& property) const {
    const auto it = colors_.find(property);
    return it == colors_.end() ? glm::vec4(0.0f) : it->second;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    const auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    return numbers_.count(property) > 0 || colors_.count(property) > 0 || textures_.count(property) > 0;
}

}  // namespace kestro::engine
