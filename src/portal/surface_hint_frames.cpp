/*
 * Draws a looping animation in memory, one square RGBA picture per frame. Each outline is a Shape,
 * a point test plus a bounding box, and Fill blends it over what the picture already holds, so the
 * order of the Fill calls is the stacking order. Quad, Line, Ellipse and RoundedBox build the
 * shapes; PaintFloor and PaintPhone layer them. SurfaceHintFrames computes one sine phase per
 * frame, which drives both the sideways position and the tilt.
 */
#include "kestro/portal/surface_hint_frames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <glm/glm.hpp>

namespace kestro::Portal::ScenePieces {
namespace {

constexpr int kFrames = 12;
constexpr int kSide = 256;
constexpr float kSweep = 44.0f;       // pixels either side of the middle
constexpr float kTiltDegrees = 9.0f;  // the phone leans into its sweep
constexpr float kPi = 3.14159265f;

// Alpha is straight, not premultiplied; Fill scales it by coverage. It must stay above zero,
// because Fill divides by the resulting alpha.
constexpr glm::vec4 kFloor{1.0f, 1.0f, 1.0f, 0.4f};
constexpr glm::vec4 kGrid{1.0f, 1.0f, 1.0f, 0.85f};
constexpr glm::vec4 kSpot{0.35f, 0.78f, 1.0f, 0.55f};
constexpr glm::vec4 kBody{0.1f, 0.11f, 0.14f, 1.0f};
constexpr glm::vec4 kRim{0.92f, 0.92f, 0.95f, 1.0f};
constexpr glm::vec4 kScreen{0.43f, 0.72f, 0.96f, 1.0f};

// The floor, y down: a trapezoid that narrows away from the viewer.
constexpr glm::vec2 kFarLeft{40.0f, 170.0f}, kFarRight{216.0f, 170.0f};
constexpr glm::vec2 kNearLeft{6.0f, 246.0f}, kNearRight{250.0f, 246.0f};

// What a shape covers, and a box around it: pixels outside the box are not sampled.
struct Shape {
    std::function<bool(glm::vec2)> inside;
    glm::vec2 low;
    glm::vec2 high;
};

// The limit is kSide itself, not kSide - 1, because the result also serves as an exclusive loop
// end. A shape past the right edge gets the empty range 256 to 256.
int Clamped(float edge) { return std::clamp(static_cast<int>(edge), 0, kSide); }

// Paints a shape over the picture with 4x4 samples a pixel, so its edges are smooth.
void Fill(engine::Texture& picture, const Shape& shape, glm::vec4 colour) {
    auto& pixels = picture.pixels();
    const auto& inside = shape.inside;
    // The end is exclusive, hence the extra pixel: a lower edge at 246 gives 247, so row 246 is
    // still sampled.
    for (int y = Clamped(std::floor(shape.low.y)); y < Clamped(std::ceil(shape.high.y) + 1.0f); ++y)
        for (int x = Clamped(std::floor(shape.low.x)); x < Clamped(std::ceil(shape.high.x) + 1.0f); ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside({x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f})) ++hits;
            if (!hits) continue;
            // Coverage scales the opacity: 8 of 16 hits with alpha 0.4 give 0.2.
            const float a = colour.a * static_cast<float>(hits) / 16.0f;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kSide + x) * 4];
            const float below = p[3] / 255.0f;
            const float out = a + below * (1.0f - a);
            for (int c = 0; c < 3; ++c) {
                // Source-over blending with straight alpha. A grid line of 0.85 over floor of 0.4
                // gives out = 0.85 + 0.4 * 0.15 = 0.91; dividing by it undoes the weighting. Where
                // the pixel was fully transparent, the result is the shape's own colour.
                const float mixed = (colour[c] * a + p[c] / 255.0f * below * (1.0f - a)) / out;
                p[c] = static_cast<std::uint8_t>(std::lround(mixed * 255.0f));
            }
            p[3] = static_cast<std::uint8_t>(std::lround(out * 255.0f));
        }
}

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// A convex quadrilateral given clockwise on the screen (y down).
Shape Quad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    // Corners are captured by value, since the test runs after this function has returned.
    return {[=](glm::vec2 p) {
                const glm::vec2 corners[4] = {a, b, c, d};
                // With y down, a point inside a clockwise outline gives no negative cross product
                // against any edge; zero, on the edge itself, counts as inside.
                for (int i = 0; i < 4; ++i)
                    if (Cross(corners[(i + 1) % 4] - corners[i], p - corners[i]) < 0.0f) return false;
                return true;
            },
            glm::min(glm::min(a, b), glm::min(c, d)), glm::max(glm::max(a, b), glm::max(c, d))};
}

Shape Line(glm::vec2 from, glm::vec2 to, float width) {
    // The perpendicular is turned so that the corners below come out clockwise, as Quad needs. The
    // two ends must differ, or there is no direction to normalize.
    const glm::vec2 side = glm::normalize(glm::vec2(from.y - to.y, to.x - from.x)) * (width * 0.5f);
    return Quad(from - side, to - side, to + side, from + side);
}

Shape Ellipse(glm::vec2 centre, glm::vec2 radii) {
    return {[=](glm::vec2 p) {
                const glm::vec2 d = (p - centre) / radii;
                return glm::dot(d, d) <= 1.0f;
            },
            centre - radii, centre + radii};
}

// A rectangle with rounded corners, turned by `angle` about its centre.
Shape RoundedBox(glm::vec2 centre, glm::vec2 half, float radius, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The half diagonal bounds the box at every angle: for a half size of 40 by 70 it is about
    // 80.6.
    const glm::vec2 reach(glm::length(half));  // however it is turned
    return {[=](glm::vec2 p) {
                const glm::vec2 d = p - centre;
                // Turns the point back into the box's own axes; the absolute value folds the four
                // corners into one.
                const glm::vec2 local = glm::abs(glm::vec2(c * d.x + s * d.y, -s * d.x + c * d.y));
                // Zero along the straight sides, so the radius test only cuts points beyond the
                // centre of a corner's arc.
                const glm::vec2 corner = glm::max(local - (half - radius), glm::vec2(0.0f));
                return local.x <= half.x && local.y <= half.y && glm::dot(corner, corner) <= radius * radius;
            },
            centre - reach, centre + reach};
}

glm::vec2 Along(glm::vec2 a, glm::vec2 b, float t) { return a + (b - a) * t; }

void PaintFloor(engine::Texture& picture, float phoneX) {
    Fill(picture, Quad(kFarLeft, kFarRight, kNearRight, kNearLeft), kFloor);
    for (const float t : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
        Fill(picture, Line(Along(kFarLeft, kFarRight, t), Along(kNearLeft, kNearRight, t), 3.0f), kGrid);
    // The gaps widen towards the viewer (0.3, 0.32, 0.38), which gives the grid its depth.
    for (const float t : {0.0f, 0.3f, 0.62f, 1.0f})
        Fill(picture, Line(Along(kFarLeft, kNearLeft, t), Along(kFarRight, kNearRight, t), 3.0f), kGrid);
    Fill(picture, Ellipse({phoneX, 210.0f}, {34.0f, 11.0f}), kSpot);
}

void PaintPhone(engine::Texture& picture, float x, float angle) {
    const glm::vec2 centre{x, 92.0f};
    // Largest first, since each layer covers the middle of the one before: a rim of 4 pixels stays
    // visible around the body.
    Fill(picture, RoundedBox(centre, {40.0f, 70.0f}, 12.0f, angle), kRim);
    Fill(picture, RoundedBox(centre, {36.0f, 66.0f}, 10.0f, angle), kBody);
    Fill(picture, RoundedBox(centre, {30.0f, 56.0f}, 4.0f, angle), kScreen);
}

}  // namespace

std::vector<std::shared_ptr<engine::Texture>> SurfaceHintFrames() {
    std::vector<std::shared_ptr<engine::Texture>> frames;
    for (int i = 0; i < kFrames; ++i) {
        // One full sine period over the frames, so the last leads back into the first. Frame 0 has
        // x = 128 and no tilt, frame 3 has x = 172 and 9 degrees, frame 9 has x = 84 and -9
        // degrees.
        const float phase = std::sin(2.0f * kPi * static_cast<float>(i) / kFrames);
        const float x = kSide * 0.5f + kSweep * phase;
        auto frame = std::make_shared<engine::Texture>(kSide, kSide);
        frame->name = "hint" + std::to_string(i + 1);
        frame->wrapMode = engine::WrapMode::Clamp;
        PaintFloor(*frame, x);
        PaintPhone(*frame, x, phase * kTiltDegrees * kPi / 180.0f);
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace kestro::Portal::ScenePieces
