#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace kestro::Portal {

// A vector text of the document as three numbers. An absent or malformed text has no value,
// with a warning naming the key: the caller then keeps the scene's own value.
std::optional<glm::vec3> ReadVectorText(const std::optional<std::string>& text, std::string_view key);

}  // namespace kestro::Portal
