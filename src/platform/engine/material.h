#pragma once

#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "kestro/platform/engine/texture.h"

namespace kestro::engine {

// Named shader properties. Integers and floats share one number slot, as shaders read both
// as numbers; reading an unset property gives 0 (or black, or no texture).
class Material {
public:
    explicit Material(std::string shaderName = "Standard") : shader(std::move(shaderName)) {}

    std::string name;
    std::string shader;

    void SetFloat(const std::string& property, float value) { numbers_[property] = value; }
    float GetFloat(const std::string& property) const;
    void SetInt(const std::string& property, int value) { numbers_[property] = static_cast<float>(value); }
    int GetInt(const std::string& property) const { return static_cast<int>(GetFloat(property)); }
    void SetColor(const std::string& property, const glm::vec4& value) { colors_[property] = value; }
    glm::vec4 GetColor(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
        textures_[property] = std::move(texture);
    }
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    bool HasProperty(const std::string& property) const;

private:
    std::map<std::string, float> numbers_;
    std::map<std::string, glm::vec4> colors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace kestro::engine
