#pragma once

#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/rendering.h"

namespace kestro::engine {

class Collider : public Component {
public:
    bool sensesOnly = false;

    // Nearest hit of the ray on this collider within maxDistance, in world space.
    virtual std::optional<float> RayDistance(const Ray& ray, float maxDistance, glm::vec2* uv) const = 0;
    // World-space overlap with another collider (used for trigger volumes).
    virtual bool Overlaps(const Collider& other) const;
    // Axis-aligned world bounds.
    virtual void WorldBounds(glm::vec3& min, glm::vec3& max) const = 0;
};

class BoxCollider : public Collider {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    std::optional<float> RayDistance(const Ray& ray, float maxDistance, glm::vec2* uv) const override;
    bool Overlaps(const Collider& other) const override;
    void WorldBounds(glm::vec3& min, glm::vec3& max) const override;
};

class SphereCollider : public Collider {
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    std::optional<float> RayDistance(const Ray& ray, float maxDistance, glm::vec2* uv) const override;
    bool Overlaps(const Collider& other) const override;
    void WorldBounds(glm::vec3& min, glm::vec3& max) const override;
};

// Hit tests against the triangles of a mesh (both faces), interpolating its uv.
// Its world bounds are kept while its pose and mesh stay the same (a mesh is not edited in
// place once a collider holds it), so a still collider costs nothing per physics step.
class MeshCollider : public Collider {
public:
    std::shared_ptr<Mesh> shapeMesh;
    std::optional<float> RayDistance(const Ray& ray, float maxDistance, glm::vec2* uv) const override;
    void WorldBounds(glm::vec3& min, glm::vec3& max) const override;

private:
    struct CachedBounds {
        glm::mat4 toWorld;
        const Mesh* mesh;
        const glm::vec3* vertices;
        std::size_t count;
        glm::vec3 min;
        glm::vec3 max;
    };
    mutable std::optional<CachedBounds> bounds_;
};

// Where a ray (origin plus t times direction, t >= 0) crosses a triangle, either face: t and the
// weights of the second and third corners; none when it passes by or runs parallel.
struct TriangleCrossing {
    float t;
    float b1;
    float b2;
};
std::optional<TriangleCrossing> CrossTriangle(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& p0,
                                              const glm::vec3& p1, const glm::vec3& p2);

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
    glm::vec2 textureCoord{0.0f};  // mesh colliders only
    Transform& transform() const;
};

namespace Physics {
constexpr float Infinity = 3.402823466e+38f;
constexpr int AllLayers = ~0;
// Nearest hit among active, enabled, non-trigger colliders whose layer is in the mask.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity, int layerMask = AllLayers);
}  // namespace Physics

}  // namespace kestro::engine
