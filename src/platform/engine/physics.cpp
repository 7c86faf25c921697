/*
 * Answers ray hits, overlaps and world bounds for box, sphere and mesh colliders. Physics::Raycast
 * normalises the ray and asks the eligible colliders of the active scene for their RayDistance,
 * narrowing the limit to the best hit so far. Boxes and spheres pick a shape-specific overlap test
 * by the other collider's type; other pairs fall back to comparing axis-aligned bounds. Poses are
 * read from the transforms on each call, and only a mesh's bounds are cached.
 */
#include "kestro/platform/engine/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/transform.h"

namespace kestro::engine {
namespace {

// One near-zero threshold for several quantities: a direction component, a squared axis length and
// a determinant. For the determinant, a uniform scale below about 0.0001 counts as flat.
constexpr float kParallel = 1e-12f;

// Starts inverted, min above max, so that the first point added sets both corners. With no points
// it stays inverted, so add at least one before reading it.
struct Aabb {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    void Add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// A box in world space: centre, unit axes and half extents along them.
struct OrientedBox {
    glm::vec3 center;
    std::array<glm::vec3, 3> axes;
    glm::vec3 half;
};

// Each of the first three matrix columns is the world image of a local axis: its length is the
// scale along that axis, the rest its direction. A size of 2 under a scale of 3 gives a half
// extent of 3 * 2 * 0.5 = 3.
OrientedBox WorldBox(const BoxCollider& box) {
    const glm::mat4 m = box.transform().localToWorldMatrix();
    OrientedBox out{glm::vec3(m * glm::vec4(box.center, 1.0f)), {}, {}};
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 column(m[i]);
        const float length = glm::length(column);
        // A zero-length column cannot be normalised. The zero axis, with a half extent of 0, then
        // adds nothing to the sums in the overlap tests.
        out.axes[static_cast<std::size_t>(i)] = length > 0.0f ? column / length : glm::vec3(0.0f);
        out.half[i] = length * std::abs(box.size[i]) * 0.5f;
    }
    return out;
}

struct WorldSphere {
    glm::vec3 center;
    float radius;
};

// The largest scale component sizes the radius, so the shape stays a sphere under uneven scale:
// radius 0.5 with scale (1, 2, 3) becomes 1.5.
WorldSphere WorldSphereOf(const SphereCollider& sphere) {
    const glm::vec3 scale = glm::abs(sphere.transform().scaleInWorld());
    return {sphere.transform().ToWorldPoint(sphere.center),
            std::abs(sphere.radius) * std::max({scale.x, scale.y, scale.z})};
}

// Finds the box point closest to the sphere's centre by clamping the offset along each box axis. A
// centre inside the box gives a gap of 0, and touching counts as overlap.
bool BoxSphereOverlap(const OrientedBox& box, const WorldSphere& sphere) {
    const glm::vec3 d = sphere.center - box.center;
    glm::vec3 closest = box.center;
    for (int i = 0; i < 3; ++i) {
        const auto& axis = box.axes[static_cast<std::size_t>(i)];
        closest += axis * std::clamp(glm::dot(d, axis), -box.half[i], box.half[i]);
    }
    const glm::vec3 gap = sphere.center - closest;
    return glm::dot(gap, gap) <= sphere.radius * sphere.radius;
}

// Half the length of the box's shadow on the axis. It grows with the axis's own length, as does
// the centre distance it is compared with, so the axis need not be a unit vector.
float ProjectedRadius(const OrientedBox& box, const glm::vec3& axis) {
    float r = 0.0f;
    for (int i = 0; i < 3; ++i) r += box.half[i] * std::abs(glm::dot(box.axes[static_cast<std::size_t>(i)], axis));
    return r;
}

// Separating-axis test over both boxes' face normals and their pairwise edge crossings.
bool BoxBoxOverlap(const OrientedBox& a, const OrientedBox& b) {
    const glm::vec3 between = b.center - a.center;
    auto separates = [&](const glm::vec3& axis) {
        // Parallel edges have a cross product near zero, which is no direction to test along and
        // would compare only rounding noise.
        if (glm::dot(axis, axis) < kParallel) return false;
        return std::abs(glm::dot(between, axis)) > ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
    };
    for (const auto& axis : a.axes)
        if (separates(axis)) return false;
    for (const auto& axis : b.axes)
        if (separates(axis)) return false;
    for (const auto& u : a.axes)
        for (const auto& v : b.axes)
            if (separates(glm::cross(u, v))) return false;
    return true;
}

bool SphereSphereOverlap(const WorldSphere& a, const WorldSphere& b) {
    const glm::vec3 d = a.center - b.center;
    const float reach = a.radius + b.radius;
    return glm::dot(d, d) <= reach * reach;
}

// A layer outside 0 to 31 has no bit in the mask, and shifting by 32 or more would be undefined.
// Mask 5 has bits 0 and 2 set, so it admits layers 0 and 2.
bool InMask(int layer, int layerMask) {
    if (layer < 0 || layer >= 32) return false;
    return (static_cast<unsigned>(layerMask) >> static_cast<unsigned>(layer)) & 1u;
}

}  // namespace

// The bounds must meet on all three axes. They are wider than a sphere or a turned box, so this
// can report an overlap for shapes that only come near each other. Mesh colliders use this test.
bool Collider::Overlaps(const Collider& other) const {
    glm::vec3 aMin, aMax, bMin, bMax;
    WorldBounds(aMin, aMax);
    other.WorldBounds(bMin, bMax);
    return glm::all(glm::lessThanEqual(aMin, bMax)) && glm::all(glm::lessThanEqual(bMin, aMax));
}

// Box: slab test in the box's local frame. An affine map keeps the ray parameter, so the
// distance found there is the world distance along the unit world direction.
std::optional<float> BoxCollider::RayDistance(const Ray& ray, float maxDistance, glm::vec2*) const {
    const glm::mat4 toWorld = transform().localToWorldMatrix();
    if (std::abs(glm::determinant(toWorld)) < kParallel) return std::nullopt;  // flattened to nothing
    const glm::mat4 toLocal = glm::inverse(toWorld);
    const glm::vec3 origin(toLocal * glm::vec4(ray.origin, 1.0f));
    // w = 0 keeps the translation out. The result must not be normalised again: under a scale of 2
    // its length is 0.5, so a local distance of 1 gives t = 2, the world distance.
    const glm::vec3 direction(toLocal * glm::vec4(ray.direction, 0.0f));
    const glm::vec3 half = glm::abs(size) * 0.5f;
    const glm::vec3 lo = center - half;
    const glm::vec3 hi = center + half;
    // Starting from 0 and maxDistance makes slabs behind the origin or beyond the limit fail the
    // enter > exit check.
    float enter = 0.0f;
    float exit = maxDistance;
    bool startsInside = true;
    // For a unit cube at the origin and a ray from (0, 0, -5) along +z, x and y are parallel and
    // within their slabs, and z gives 4.5 and 5.5, so the hit is at 4.5.
    for (int i = 0; i < 3; ++i) {
        // An origin exactly on a face counts as inside, so that ray does not hit the box either.
        if (origin[i] < lo[i] || origin[i] > hi[i]) startsInside = false;
        // A ray parallel to a slab either stays between its planes, adding no limit, or misses the
        // box. Dividing by this component would be meaningless.
        if (std::abs(direction[i]) < kParallel) {
            if (origin[i] < lo[i] || origin[i] > hi[i]) return std::nullopt;
            continue;
        }
        float t0 = (lo[i] - origin[i]) / direction[i];
        float t1 = (hi[i] - origin[i]) / direction[i];
        // A negative direction component meets the upper plane first.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return std::nullopt;
    }
    // A ray that starts inside a solid does not hit it.
    if (startsInside) return std::nullopt;
    return enter;
}

bool BoxCollider::Overlaps(const Collider& other) const {
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&other))
        return BoxSphereOverlap(WorldBox(*this), WorldSphereOf(*sphere));
    if (const auto* box = dynamic_cast<const BoxCollider*>(&other))
        return BoxBoxOverlap(WorldBox(*this), WorldBox(*box));
    return Collider::Overlaps(other);
}

void BoxCollider::WorldBounds(glm::vec3& min, glm::vec3& max) const {
    const OrientedBox box = WorldBox(*this);
    glm::vec3 extent(0.0f);
    // Each axis adds the absolute value of its components. A unit cube turned 45 degrees about y
    // reaches 0.354 + 0.354 = 0.707 in x and z.
    for (int i = 0; i < 3; ++i) extent += glm::abs(box.axes[static_cast<std::size_t>(i)]) * box.half[i];
    min = box.center - extent;
    max = box.center + extent;
}

// Solves t² + 2bt + c = 0, which holds only for a unit direction; Raycast supplies one. For radius
// 1 and a centre 5 straight ahead, b = -5, c = 24, the discriminant is 1 and t = 5 - 1 = 4.
std::optional<float> SphereCollider::RayDistance(const Ray& ray, float maxDistance, glm::vec2*) const {
    const WorldSphere sphere = WorldSphereOf(*this);
    if (sphere.radius <= 0.0f) return std::nullopt;
    const glm::vec3 offset = ray.origin - sphere.center;
    const float c = glm::dot(offset, offset) - sphere.radius * sphere.radius;
    if (c <= 0.0f) return std::nullopt;  // starts inside
    const float b = glm::dot(offset, ray.direction);
    const float discriminant = b * b - c;
    // The origin is outside here, so b > 0 means the ray heads away from the sphere, and a
    // negative discriminant means it passes by.
    if (b > 0.0f || discriminant < 0.0f) return std::nullopt;
    const float t = -b - std::sqrt(discriminant);
    if (t > maxDistance) return std::nullopt;
    return t;
}

bool SphereCollider::Overlaps(const Collider& other) const {
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&other))
        return SphereSphereOverlap(WorldSphereOf(*this), WorldSphereOf(*sphere));
    // Uses the same helper as BoxCollider::Overlaps, so the answer does not depend on which of the
    // two is asked.
    if (const auto* box = dynamic_cast<const BoxCollider*>(&other))
        return BoxSphereOverlap(WorldBox(*box), WorldSphereOf(*this));
    return Collider::Overlaps(other);
}

void SphereCollider::WorldBounds(glm::vec3& min, glm::vec3& max) const {
    const WorldSphere sphere = WorldSphereOf(*this);
    min = sphere.center - glm::vec3(sphere.radius);
    max = sphere.center + glm::vec3(sphere.radius);
}

std::optional<TriangleCrossing> CrossTriangle(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& p0,
                                              const glm::vec3& p1, const glm::vec3& p2) {
    constexpr float kEdge = 1e-6f;  // lets a ray through a shared edge cross one of its triangles
    // Möller–Trumbore.
    const glm::vec3 e1 = p1 - p0;
    const glm::vec3 e2 = p2 - p0;
    const glm::vec3 p = glm::cross(direction, e2);
    const float det = glm::dot(e1, p);
    // Near zero when the ray runs parallel to the triangle's plane or the triangle has no area.
    // Taking the absolute value keeps both faces.
    if (std::abs(det) < kParallel) return std::nullopt;
    const float inv = 1.0f / det;
    const glm::vec3 s = origin - p0;
    // b1 and b2 weigh p1 and p2; p0 gets the remaining 1 - b1 - b2. The crossing is inside while
    // none of the three is negative, give or take kEdge.
    const float b1 = glm::dot(s, p) * inv;
    if (b1 < -kEdge || b1 > 1.0f + kEdge) return std::nullopt;
    const glm::vec3 q = glm::cross(s, e1);
    const float b2 = glm::dot(direction, q) * inv;
    if (b2 < -kEdge || b1 + b2 > 1.0f + kEdge) return std::nullopt;
    const float t = glm::dot(e2, q) * inv;
    if (t < 0.0f) return std::nullopt;
    return TriangleCrossing{t, b1, b2};
}

// Every triangle, both faces, in the mesh's local frame (the ray parameter carries over to
// world space unchanged).
std::optional<float> MeshCollider::RayDistance(const Ray& ray, float maxDistance, glm::vec2* uv) const {
    if (!shapeMesh) return std::nullopt;
    const glm::mat4 toWorld = transform().localToWorldMatrix();
    if (std::abs(glm::determinant(toWorld)) < kParallel) return std::nullopt;  // flattened to nothing
    const glm::mat4 toLocal = glm::inverse(toWorld);
    const glm::vec3 origin(toLocal * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 direction(toLocal * glm::vec4(ray.direction, 0.0f));

    const Mesh& mesh = *shapeMesh;
    // Without one uv per vertex, a hit reports (0, 0).
    const bool hasUv = mesh.uv.size() == mesh.vertices.size();
    std::optional<float> best;
    glm::vec2 bestUv(0.0f);
    // Writing i + 2 < size skips an incomplete last triple and avoids the unsigned wrap that size
    // - 2 would have on an empty list.
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const std::uint32_t i0 = mesh.triangles[i];
        const std::uint32_t i1 = mesh.triangles[i + 1];
        const std::uint32_t i2 = mesh.triangles[i + 2];
        if (i0 >= mesh.vertices.size() || i1 >= mesh.vertices.size() || i2 >= mesh.vertices.size()) continue;
        const auto crossing = CrossTriangle(origin, direction, mesh.vertices[i0], mesh.vertices[i1], mesh.vertices[i2]);
        // The strict comparison keeps the first triangle when two are hit at the same distance, as
        // can happen on a shared edge.
        if (!crossing || crossing->t > maxDistance || (best && crossing->t >= *best)) continue;
        best = crossing->t;
        if (hasUv)
            bestUv = mesh.uv[i0] * (1.0f - crossing->b1 - crossing->b2) + mesh.uv[i1] * crossing->b1 +
                     mesh.uv[i2] * crossing->b2;
    }
    if (best && uv) *uv = bestUv;
    return best;
}

void MeshCollider::WorldBounds(glm::vec3& min, glm::vec3& max) const {
    const Transform& t = transform();
    // With nothing to enclose, the bounds shrink to the object's position instead of staying
    // inverted.
    if (!shapeMesh || shapeMesh->vertices.empty()) {
        min = max = t.position();
        return;
    }
    const glm::mat4 toWorld = t.localToWorldMatrix();
    const Mesh* mesh = shapeMesh.get();
    // Pose, mesh, vertex buffer and count form the cache key. Coordinates are not compared, which
    // is why a held mesh must not be edited in place.
    if (!bounds_ || bounds_->toWorld != toWorld || bounds_->mesh != mesh ||
        bounds_->vertices != mesh->vertices.data() || bounds_->count != mesh->vertices.size()) {
        Aabb box;
        for (const auto& v : mesh->vertices) box.Add(glm::vec3(toWorld * glm::vec4(v, 1.0f)));
        bounds_ = CachedBounds{toWorld, mesh, mesh->vertices.data(), mesh->vertices.size(), box.min, box.max};
    }
    min = bounds_->min;
    max = bounds_->max;
}

// Valid only after a successful Raycast, as collider is null otherwise.
Transform& RaycastHit::transform() const { return collider->transform(); }

namespace Physics {

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    // Clears the caller's earlier result, so a miss leaves collider null.
    hit = RaycastHit{};
    // The negated form also rejects NaN, which a plain maxDistance < 0 would let through. The
    // direction length below is checked the same way.
    if (!Engine::HasCurrent() || !(maxDistance >= 0.0f)) return false;
    const Scene* scene = Engine::Current().activeScene();
    const float length = glm::length(ray.direction);
    if (!scene || !(length > 0.0f)) return false;
    const Ray unit{ray.origin, ray.direction / length};

    std::optional<float> best;
    for (Collider* collider : scene->ComponentsOfType<Collider>()) {
        if (collider->sensesOnly || !InMask(collider->gameObject().layer, layerMask) || !collider->isLive()) continue;
        glm::vec2 uv(0.0f);
        // The best distance so far becomes the limit, so farther colliders can drop out early. On
        // a tie the collider found first stays.
        const auto t = collider->RayDistance(unit, best ? *best : maxDistance, &uv);
        if (!t || (best && *t >= *best)) continue;
        best = t;
        hit.collider = collider;
        hit.distance = *t;
        hit.point = unit.origin + unit.direction * *t;
        hit.textureCoord = uv;
    }
    return best.has_value();
}

}  // namespace Physics

}  // namespace kestro::engine
