#include "kestro/images/aspect_ratio.h"

#include <cmath>
#include <string>

#include "kestro/images/float_text.h"
#include "kestro/platform/engine/log.h"

namespace kestro {

namespace {

struct Reduction {
    float product;  // unrounded
    float rounded;  // to two decimals
    int multiplier;
};

// Two decimals, ties to even, in double precision.
double RoundToHundredths(double value) { return std::nearbyint(value * 100.0) / 100.0; }

Reduction Reduce(float x, float y) {
    // A side of zero or less, or one that is not a finite number, is no screen shape: it gives
    // (0, 0), which the device-class test reads as not a number. NaN fails the comparisons.
    if (!(x > 0.0f && y > 0.0f) || std::isinf(x) || std::isinf(y)) return {0.0f, 0.0f, 0};
    const float f = x / y;
    for (int i = 1;; ++i) {
        const float p = f * static_cast<float>(i);
        const double rounded = RoundToHundredths(p);
        if (rounded == std::nearbyint(static_cast<double>(p))) return {p, static_cast<float>(rounded), i};
    }
}

void LogRatio(const Reduction& r, const std::string& width, const std::string& height) {
    engine::Log("Aspect ratio is " + FloatText(r.product) + ":" + std::to_string(r.multiplier) +
                " (Resolution: " + width + "x" + height + ")");
}

}  // namespace

glm::vec2 AspectRatio::GetAspectRatio(int x, int y) { return GetAspectRatio(x, y, false); }

glm::vec2 AspectRatio::GetAspectRatio(glm::vec2 xy) { return GetAspectRatio(xy, false); }

glm::vec2 AspectRatio::GetAspectRatio(int x, int y, bool debug) {
    const Reduction r = Reduce(static_cast<float>(x), static_cast<float>(y));
    if (debug) LogRatio(r, std::to_string(x), std::to_string(y));
    return {r.rounded, static_cast<float>(r.multiplier)};
}

glm::vec2 AspectRatio::GetAspectRatio(glm::vec2 xy, bool debug) {
    const Reduction r = Reduce(xy.x, xy.y);
    if (debug) LogRatio(r, FloatText(xy.x), FloatText(xy.y));
    return {r.rounded, static_cast<float>(r.multiplier)};
}

}  // namespace kestro
