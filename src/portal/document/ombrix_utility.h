#pragma once

#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

namespace kestro {

class OmbrixUtility {
public:
    // Reads a vector text: three decimal numbers separated by commas ("0.5, 1e-1,-2"); parts
    // after the third are ignored. A text that is not one logs an error naming it and gives no
    // value, so the caller keeps whatever it would have set.
    static std::optional<glm::vec3> GetVector3FromString(std::string_view vector);
};

}  // namespace kestro
