#pragma once

#include <glm/vec2.hpp>

namespace kestro {

// Reduces a width and height to a small ratio (a, b): b is the first whole multiplier for
// which (width / height) * b is a whole number to two decimals, and a is that product rounded
// to two decimals. Nearly-9:16 screens therefore snap to (9, 16). No float ratio needs a
// multiplier above 245. A size with a side of zero or less, infinite or not a number has no
// ratio: (0, 0), whose quotient is not a number.
class AspectRatio {
public:
    static glm::vec2 GetAspectRatio(int x, int y);
    static glm::vec2 GetAspectRatio(glm::vec2 xy);
    // With `debug`, logs "Aspect ratio is 9:16 (Resolution: 1080x1920)".
    static glm::vec2 GetAspectRatio(int x, int y, bool debug);
    static glm::vec2 GetAspectRatio(glm::vec2 xy, bool debug);
};

}  // namespace kestro
