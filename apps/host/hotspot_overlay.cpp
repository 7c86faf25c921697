/*
 * Outlines each configured hotspot's square on a finished frame by going from texture space to
 * pixels. DrawHotspotSquares walks the square's four sides in small uv steps; DomePoint turns a uv
 * into a world point on the dome mesh, and the controller's camera projects that to the screen.
 * Line then joins neighbouring samples through Dot, which clips at the frame's edges. A sample off
 * the mesh or behind the camera breaks the outline instead of being joined across.
 */
#include "host/hotspot_overlay.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/hotspot_controller.h"

namespace kestro::host {
namespace {

// A side that is straight in uv can curve on the dome, so it is drawn as 24 short chords.
// DomePoint scans the triangles anew for every sample, so a higher count costs time.
constexpr int kSamplesPerSide = 24;
constexpr std::uint8_t kColour[3] = {255, 230, 0};

// Where on the dome a texture coordinate lies, in world space: the triangle whose uv holds it.
std::optional<glm::vec3> DomePoint(const engine::Mesh& mesh, const engine::Transform& dome, glm::vec2 uv) {
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const auto a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
        const glm::vec2 ta = mesh.uv[a], tb = mesh.uv[b], tc = mesh.uv[c];
        // Twice the signed area in uv. The weights are divided by it, so either winding works: for
        // ta (0,0), tb (1,0), tc (0,1) and uv (0.25,0.5) the area is 1, wb 0.25, wc 0.5 and wa
        // 0.25.
        const float area = (tb.x - ta.x) * (tc.y - ta.y) - (tc.x - ta.x) * (tb.y - ta.y);
        // A triangle with no area in uv would divide by zero.
        if (std::abs(area) < 1e-12f) continue;
        const float wb = ((uv.x - ta.x) * (tc.y - ta.y) - (tc.x - ta.x) * (uv.y - ta.y)) / area;
        const float wc = ((tb.x - ta.x) * (uv.y - ta.y) - (uv.x - ta.x) * (tb.y - ta.y)) / area;
        const float wa = 1.0f - wb - wc;
        if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
        return dome.ToWorldPoint(wa * mesh.vertices[a] + wb * mesh.vertices[b] + wc * mesh.vertices[c]);
    }
    return std::nullopt;
}

void Dot(engine::Texture& frame, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= frame.width() || py >= frame.height()) continue;
            // Three bytes are written here, so the frame needs at least three channels; a fourth
            // keeps its value.
            auto* pixel = &frame.pixels()[(static_cast<std::size_t>(py) * frame.width() + px) * frame.channels()];
            std::copy(std::begin(kColour), std::end(kColour), pixel);
        }
}

void Line(engine::Texture& frame, glm::vec2 from, glm::vec2 to) {
    // About one dot per pixel of length; the minimum of 1 keeps s / steps defined when both ends
    // coincide.
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(to - from))));
    // A segment that crosses most of the screen joins two points on either side of the camera.
    if (steps > frame.width() + frame.height()) return;
    for (int s = 0; s <= steps; ++s) {
        const glm::vec2 p = glm::mix(from, to, static_cast<float>(s) / static_cast<float>(steps));
        Dot(frame, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }
}

}  // namespace

void DrawHotspotSquares(const engine::Scene& scene, engine::Texture& frame) {
    const auto& config = Portal::Config::Instance;
    if (!config || !config->ConfigModel || !config->ConfigModel->portal || !config->ConfigModel->portal->hotspots)
        return;
    const auto controllers = scene.FindAllOfType<Portal::HotspotController>();
    if (controllers.empty() || !controllers.front()->cam) return;
    const engine::Camera& camera = *controllers.front()->cam;
    const engine::MeshCollider* dome = nullptr;
    // There is no break, so of several matching colliders the last one found is used.
    for (const auto* collider : scene.FindAllOfType<engine::MeshCollider>())
        if (collider->gameObject().HasTag("skydome") && collider->shapeMesh) dome = collider;
    if (!dome) return;
    const auto& portal = *config->ConfigModel->portal;
    const float t = portal.hotspotTreshold;
    // Camera pixels to frame pixels: a frame 540 wide under a camera 1080 wide gives 0.5.
    const glm::vec2 scale(static_cast<float>(frame.width()) / static_cast<float>(camera.pixelWidth()),
                          static_cast<float>(frame.height()) / static_cast<float>(camera.pixelHeight()));
    for (const auto& hotspot : *portal.hotspots) {
        const glm::vec2 corners[] = {{hotspot.u - t, hotspot.v - t},
                                     {hotspot.u + t, hotspot.v - t},
                                     {hotspot.u + t, hotspot.v + t},
                                     {hotspot.u - t, hotspot.v + t}};
        glm::vec2 previous(0.0f);
        bool joined = false;  // whether the last sample was drawn, so the next joins it
        for (int side = 0; side < 4; ++side)
            for (int s = 0; s <= kSamplesPerSide; ++s) {
                const glm::vec2 uv = glm::mix(corners[side], corners[(side + 1) % 4],
                                              static_cast<float>(s) / static_cast<float>(kSamplesPerSide));
                const auto world = DomePoint(*dome->shapeMesh, dome->transform(), uv);
                // A uv outside the mesh gets a negative depth, so it takes the same path as a
                // point behind the camera.
                const glm::vec3 screen = world ? camera.ScreenPointOf(*world) : glm::vec3(0.0f, 0.0f, -1.0f);
                if (screen.z <= 0.0f) {
                    joined = false;
                    continue;
                }
                // Screen points count up from the bottom; the frame's rows run top to bottom.
                const glm::vec2 pixel(screen.x * scale.x, static_cast<float>(frame.height()) - screen.y * scale.y);
                if (joined) Line(frame, previous, pixel);
                previous = pixel;
                joined = true;
            }
    }
}

}  // namespace kestro::host
