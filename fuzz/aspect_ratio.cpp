// The aspect-ratio family for any width and height, in whole pixels or as floats.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kestro/images/aspect_ratio.h"
#include "kestro/platform/engine/log.h"
#include "property.h"

namespace kestro {

namespace {

double Hundredths(float p) { return std::nearbyint(static_cast<double>(p) * 100.0) / 100.0; }
bool WholeToTwoDecimals(float p) { return Hundredths(p) == std::nearbyint(static_cast<double>(p)); }

// The documented result: (0, 0) without a ratio; otherwise b is the first multiplier that
// makes (x / y) * b whole to two decimals and a is that product to two decimals.
void CheckRatio(float x, float y, glm::vec2 ratio, const std::string& size) {
    const bool hasRatio = x > 0.0f && y > 0.0f && std::isfinite(x) && std::isfinite(y);
    if (!hasRatio) {
        fuzz::Require(ratio == glm::vec2(0.0f, 0.0f), "a size without a ratio gave one: " + size);
        return;
    }
    const float b = ratio.y;
    fuzz::Require(b >= 1.0f && b <= 245.0f && b == std::trunc(b), "the multiplier is not whole from 1 to 245: " + size);
    const float f = x / y;
    const int multiplier = static_cast<int>(b);
    for (int i = 1; i < multiplier; ++i) {
        fuzz::Require(!WholeToTwoDecimals(f * static_cast<float>(i)), "a smaller multiplier works: " + size);
    }
    const float p = f * b;
    fuzz::Require(WholeToTwoDecimals(p), "the product is not whole to two decimals: " + size);
    fuzz::Require(ratio.x == static_cast<float>(Hundredths(p)), "the product is not rounded to two decimals: " + size);
}

// Bytes 1 to 4 and 5 to 8 of the input, in the machine's order; missing bytes are zero.
template <class T>
T Field(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    std::uint8_t bytes[sizeof(T)] = {};
    if (size > offset) std::memcpy(bytes, data + offset, std::min(sizeof(T), size - offset));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

}  // namespace

}  // namespace kestro

// The input: one byte of flags (1: log the ratio, 2: float size), then the width and height.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const bool debug = flags & 1;
    engine::LogCapture log;
    if (!(flags & 2)) {
        const int x = Field<std::int32_t>(data, size, 1);
        const int y = Field<std::int32_t>(data, size, 5);
        const std::string text = std::to_string(x) + "x" + std::to_string(y);
        const glm::vec2 ratio = AspectRatio::GetAspectRatio(x, y, debug);
        CheckRatio(static_cast<float>(x), static_cast<float>(y), ratio, text);
        fuzz::Require(AspectRatio::GetAspectRatio(x, y) == ratio, "the overloads disagree: " + text);
    } else {
        const float x = Field<float>(data, size, 1);
        const float y = Field<float>(data, size, 5);
        const std::string text = std::to_string(x) + "x" + std::to_string(y);
        const glm::vec2 ratio = AspectRatio::GetAspectRatio(glm::vec2(x, y), debug);
        CheckRatio(x, y, ratio, text);
        fuzz::Require(AspectRatio::GetAspectRatio(glm::vec2(x, y)) == ratio, "the overloads disagree: " + text);
    }
    const bool logged = log.Lines().size() == 1 && log.Lines()[0].text.starts_with("Aspect ratio is ");
    fuzz::Require(debug ? logged : log.Lines().empty(), "the debug line is wrong");
    return 0;
}
