/*
 * Builds the vertex, uv and index lists of a sphere and a quad. The sphere's vertices are laid
 * down from bottom to top, as bottom poles, inner rings and top poles, and the index arithmetic
 * after them relies on exactly that order.
 */
#include "kestro/platform/engine/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "kestro/platform/engine/log.h"

namespace kestro::engine {
namespace {

constexpr int kMinSegments = 3;
constexpr int kMinRings = 2;

// Swapping the last two corners reverses the winding, which turns the face to the other side while
// vertices and uv stay the same.
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool flip) {
    mesh.triangles.insert(mesh.triangles.end(), {a, flip ? c : b, flip ? b : c});
}

}  // namespace

std::shared_ptr<Mesh> MakeUvSphere(float radius, int segments, int rings, bool insideOut) {
    if (segments < kMinSegments || rings < kMinRings) {
        LogWarning("MakeUvSphere: " + std::to_string(segments) + " segments and " + std::to_string(rings) +
                   " rings is too coarse; using at least " + std::to_string(kMinSegments) + " and " +
                   std::to_string(kMinRings));
        segments = std::max(segments, kMinSegments);
        rings = std::max(rings, kMinRings);
    }
    auto mesh = std::make_shared<Mesh>();
    const auto seg = static_cast<std::uint32_t>(segments);
    const auto columns = seg + 1;  // the seam column is duplicated so u runs 0..1 without a jump
    auto point = [&](float u, float v) {
        // The heading turns from +z towards +x: u 0.25 gives a quarter turn, which is +x on the
        // equator. v 0.5 gives latitude 0, the equator.
        const float heading = 2.0f * std::numbers::pi_v<float> * u;
        const float latitude = std::numbers::pi_v<float> * (v - 0.5f);
        return glm::vec3(std::cos(latitude) * std::sin(heading), std::sin(latitude),
                         std::cos(latitude) * std::cos(heading)) *
               radius;
    };

    // One pole vertex per column, at the column's middle u, so pole triangles interpolate evenly.
    const std::uint32_t bottom = 0;
    for (std::uint32_t s = 0; s < seg; ++s) {
        mesh->vertices.push_back({0.0f, -radius, 0.0f});
        mesh->uv.push_back({(static_cast<float>(s) + 0.5f) / static_cast<float>(seg), 0.0f});
    }
    const std::uint32_t firstRing = seg;
    // Rings 0 and "rings" would be the poles, so only those between them are made here.
    for (int r = 1; r < rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        for (std::uint32_t s = 0; s < columns; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(seg);
            mesh->vertices.push_back(point(u, v));
            mesh->uv.push_back({u, v});
        }
    }
    // With 4 segments and 3 rings: bottom poles 0 to 3, two rings of 5 columns at 4 to 13, top
    // poles 14 to 17.
    const std::uint32_t top = firstRing + static_cast<std::uint32_t>(rings - 1) * columns;
    for (std::uint32_t s = 0; s < seg; ++s) {
        mesh->vertices.push_back({0.0f, radius, 0.0f});
        mesh->uv.push_back({(static_cast<float>(s) + 0.5f) / static_cast<float>(seg), 1.0f});
    }

    // Ring r (1..rings-1), column s. Outward faces are clockwise seen from outside.
    auto at = [&](int r, std::uint32_t s) { return firstRing + static_cast<std::uint32_t>(r - 1) * columns + s; };
    for (std::uint32_t s = 0; s < seg; ++s) {
        // s + 1 needs no wrap-around: for the last segment it reaches the duplicated seam column.
        AddTriangle(*mesh, bottom + s, at(1, s + 1), at(1, s), insideOut);
        // Two triangles fill each cell between neighbouring rings. With 2 rings there is a single
        // ring, this loop does not run, and both pole fans share that ring.
        for (int r = 1; r + 1 < rings; ++r) {
            AddTriangle(*mesh, at(r, s), at(r + 1, s + 1), at(r + 1, s), insideOut);
            AddTriangle(*mesh, at(r, s), at(r, s + 1), at(r + 1, s + 1), insideOut);
        }
        AddTriangle(*mesh, at(rings - 1, s), at(rings - 1, s + 1), top + s, insideOut);
    }
    return mesh;
}

std::shared_ptr<Mesh> MakeQuad(float width, float height) {
    auto mesh = std::make_shared<Mesh>();
    const float x = width * 0.5f;
    const float y = height * 0.5f;
    // Bottom left, top left, top right, bottom right: clockwise for a viewer on the -z side who
    // has +x to the right.
    mesh->vertices = {{-x, -y, 0.0f}, {-x, y, 0.0f}, {x, y, 0.0f}, {x, -y, 0.0f}};
    mesh->uv = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    mesh->triangles = {0, 1, 2, 2, 3, 0};
    return mesh;
}

}  // namespace kestro::engine
