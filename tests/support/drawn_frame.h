#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/texture.h"
#include "support/test_world.h"

namespace kestro::test {

// The screen sizes drawn frames are judged at: a narrow phone, a tall phone and a tablet.
struct ScreenSize {
    const char* name;
    int width;
    int height;
};
inline constexpr ScreenSize kJudgedScreens[] = {
    {"Narrow720x1280", 720, 1280}, {"Tall1080x2400", 1080, 2400}, {"Tablet1536x2048", 1536, 2048}};

// Options of a world with a screen of that size.
TestWorld::Options OnScreen(const ScreenSize& size);

class Frame;

// Draws only the frames a test judges, so the frames between (waits, fades) stay quick on
// tall screens; the AR camera shows a solid colour.
class JudgedFrames {
public:
    // False (and the test should skip) without offscreen OpenGL, with the reason in *why.
    // Clips are fetched through the world's own HTTP client.
    bool Attach(TestWorld& world, glm::u8vec3 cameraColour, std::string* why);
    // Runs one drawn frame and returns it.
    Frame Draw();

private:
    TestWorld* world_ = nullptr;
    std::unique_ptr<backends::render::GlFrameRenderer> renderer_;
};

// A rectangle of the screen in pixels, y up.
struct ScreenRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

// A drawn frame judged by colour.
class Frame {
public:
    explicit Frame(const engine::Texture& pixels) : pixels_(pixels) {}
    int width() const { return pixels_.width(); }
    int height() const { return pixels_.height(); }
    ScreenRect whole() const { return {{0.0f, 0.0f}, {static_cast<float>(width()), static_cast<float>(height())}}; }

    // The share of the region's pixels (all by default) within `tolerance` of the colour.
    double Share(glm::u8vec3 colour, int tolerance = 12) const { return Share(colour, whole(), tolerance); }
    double Share(glm::u8vec3 colour, const ScreenRect& region, int tolerance = 12) const;
    // The smallest rectangle holding every pixel of that colour; empty (min > max) when none.
    ScreenRect Extent(glm::u8vec3 colour, int tolerance = 12) const;

private:
    const engine::Texture& pixels_;
};

// An active, visible control of a screen-space canvas and where it is drawn.
struct DrawnControl {
    std::string name;
    ScreenRect rect;
};
std::vector<DrawnControl> DrawnControls(const engine::Scene& scene, glm::vec2 screenSize);

// The controls whose rectangle leaves the screen, each with its rectangle, for a message.
std::string ControlsOffScreen(const engine::Scene& scene, glm::vec2 screenSize);

}  // namespace kestro::test
