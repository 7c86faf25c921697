/*
 * Formats floats with std::to_chars, which ignores the locale, so the decimal separator is always
 * a point.
 */
#include "kestro/images/float_text.h"

#include <charconv>

namespace kestro {

std::string FloatText(float value) {
    char buffer[32];
    // The shortest form of any float fits in 32 characters, so the result's error code needs no
    // check. No terminating zero is written; result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace kestro
