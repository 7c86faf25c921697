/*
 * Renders chosen ticks of a test world offscreen and measures them by colour; separately, it works
 * out from the canvas layout where buttons land. Attach must succeed before Draw, which swaps its
 * renderer into the engine's services for a single tick. Pixel rows run downwards while rectangles
 * are y up, so both measuring methods flip the row.
 */
#include "support/drawn_frame.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::test {

TestWorld::Options OnScreen(const ScreenSize& size) {
    TestWorld::Options options;
    options.screenWidth = size.width;
    options.screenHeight = size.height;
    return options;
}

// Keeps a pointer to the world, which must outlive later draws. On failure the world's camera
// picture is left as it was.
bool JudgedFrames::Attach(TestWorld& world, glm::u8vec3 cameraColour, std::string* why) {
    backends::render::GlRendererOptions options;
    options.media.fetcher = backends::media::MakeMediaFetcher(world.http());
    renderer_ = backends::render::GlFrameRenderer::Create(options, why);
    if (!renderer_) return false;
    world_ = &world;
    auto picture = std::make_shared<engine::Texture>(4, 4);
    // Four bytes make one RGBA pixel.
    for (std::size_t i = 0; i < picture->pixels().size(); i += 4) {
        auto* p = &picture->pixels()[i];
        p[0] = cameraColour.r, p[1] = cameraColour.g, p[2] = cameraColour.b, p[3] = 255;
    }
    world.ar().cameraPicture = picture;
    return true;
}

Frame JudgedFrames::Draw() {
    auto& services = world_->engine().services();
    engine::FrameRenderer* undrawn = services.renderer;
    services.renderer = renderer_.get();
    world_->Tick();
    // Put back at once, so that ticks run outside Draw use the world's own renderer.
    services.renderer = undrawn;
    // Frame holds a reference to this texture, not a copy, so it is usable only while the texture
    // lives.
    return Frame(*renderer_->screenFrame());
}

namespace {

// Each channel is judged separately and alpha is ignored: with tolerance 12, a red of 200 accepts
// 188 to 212.
bool Near(const std::uint8_t* p, glm::u8vec3 colour, int tolerance) {
    return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
           std::abs(p[2] - colour.b) <= tolerance;
}

}  // namespace

// Divides by the clipped area, so parts of the region beyond the frame do not lower the share.
// Edges are cut to whole pixels and the upper one is exclusive: x from 10.7 to 20.2 covers columns
// 10 to 19.
double Frame::Share(glm::u8vec3 colour, const ScreenRect& region, int tolerance) const {
    const int x0 = std::clamp(static_cast<int>(region.min.x), 0, width());
    const int x1 = std::clamp(static_cast<int>(region.max.x), 0, width());
    const int y0 = std::clamp(static_cast<int>(region.min.y), 0, height());
    const int y1 = std::clamp(static_cast<int>(region.max.y), 0, height());
    // Prevents a division by zero, and gives 0 for the inverted rectangle Extent returns when it
    // finds nothing.
    if (x1 <= x0 || y1 <= y0) return 0.0;
    std::size_t hits = 0;
    for (int y = y0; y < y1; ++y) {
        const int row = height() - 1 - y;  // rows run top to bottom
        for (int x = x0; x < x1; ++x)
            if (Near(&pixels_.pixels()[(static_cast<std::size_t>(row) * width() + x) * 4], colour, tolerance)) ++hits;
    }
    return static_cast<double>(hits) / (static_cast<double>(x1 - x0) * (y1 - y0));
}

ScreenRect Frame::Extent(glm::u8vec3 colour, int tolerance) const {
    // Starts inside out, so the first match sets both corners.
    ScreenRect extent{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (int row = 0; row < height(); ++row)
        for (int x = 0; x < width(); ++x)
            if (Near(&pixels_.pixels()[(static_cast<std::size_t>(row) * width() + x) * 4], colour, tolerance)) {
                const glm::vec2 p{static_cast<float>(x), static_cast<float>(height() - 1 - row)};
                extent.min = glm::min(extent.min, p);
                // A pixel covers a unit square, so a single match at (5, 7) gives (5,7)-(6,8).
                extent.max = glm::max(extent.max, p + 1.0f);
            }
    return extent;
}

std::vector<DrawnControl> DrawnControls(const engine::Scene& scene, glm::vec2 screenSize) {
    std::vector<DrawnControl> controls;
    for (const auto& canvas : engine::LayoutCanvases(scene, screenSize)) {
        if (canvas.worldSpace) continue;
        for (const auto& element : canvas.elements) {
            const auto* button = element.object ? element.object->FindComponent<engine::Button>() : nullptr;
            // A button counts as visible by its own element's alpha.
            if (!button || element.color.a <= 0.0f) continue;
            // Becomes the upright box around the corners, so a rotated button is judged by its
            // full reach.
            ScreenRect rect{glm::vec2(1e9f), glm::vec2(-1e9f)};
            for (const glm::vec2 corner : engine::CanvasCorners(element)) {
                rect.min = glm::min(rect.min, corner);
                rect.max = glm::max(rect.max, corner);
            }
            controls.push_back({element.object->name, rect});
        }
    }
    return controls;
}

std::string ControlsOffScreen(const engine::Scene& scene, glm::vec2 screenSize) {
    // Forgives layout rounding: on a screen 720 wide, a right edge at 720.4 passes and one at
    // 720.6 is reported.
    constexpr float kSlack = 0.5f;
    std::ostringstream out;
    for (const auto& control : DrawnControls(scene, screenSize))
        if (control.rect.min.x < -kSlack || control.rect.min.y < -kSlack ||
            control.rect.max.x > screenSize.x + kSlack || control.rect.max.y > screenSize.y + kSlack)
            out << control.name << " (" << control.rect.min.x << "," << control.rect.min.y << ")-("
                << control.rect.max.x << "," << control.rect.max.y << ") ";
    return out.str();
}

}  // namespace kestro::test
