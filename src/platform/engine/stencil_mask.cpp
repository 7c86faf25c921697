#include "kestro/platform/engine/stencil_mask.h"

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/transform.h"

namespace kestro::engine {
namespace {

// A face kept by the culling: the front of a triangle is the side from which its corners run
// clockwise, which the cross product of its edges points to (flipped under a mirroring pose,
// as the renderer flips the winding there).
bool Kept(CullMode cull, const glm::vec3& eye, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
          bool mirrored) {
    if (cull == CullMode::Off) return true;
    const float towardsEye = glm::dot(glm::cross(b - a, c - a), eye - a);
    const bool front = mirrored ? towardsEye < 0.0f : towardsEye > 0.0f;
    return cull == CullMode::Back ? front : !front;
}

bool MarksAt(const MeshRenderer& renderer, const Camera& camera, const Ray& ray, float depthPerDistance) {
    const auto* slot = renderer.FindComponent<MeshSlot>();
    const auto material = renderer.material();
    if (!renderer.isLive() || !slot || !slot->mesh || !material) return false;
    const MaterialLook look = LookOf(*material);
    if (!look.marksStencil) return false;
    const glm::mat4 toWorld = renderer.transform().localToWorldMatrix();
    const bool mirrored = glm::determinant(glm::mat3(toWorld)) < 0.0f;
    const Mesh& mesh = *slot->mesh;
    const auto corner = [&](std::uint32_t index) { return glm::vec3(toWorld * glm::vec4(mesh.vertices[index], 1.0f)); };
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const std::uint32_t i0 = mesh.triangles[i];
        const std::uint32_t i1 = mesh.triangles[i + 1];
        const std::uint32_t i2 = mesh.triangles[i + 2];
        if (i0 >= mesh.vertices.size() || i1 >= mesh.vertices.size() || i2 >= mesh.vertices.size()) continue;
        const glm::vec3 a = corner(i0), b = corner(i1), c = corner(i2);
        if (!Kept(look.cull, ray.origin, a, b, c, mirrored)) continue;
        const auto crossing = CrossTriangle(ray.origin, ray.direction, a, b, c);
        if (!crossing) continue;
        const float depth = crossing->t * depthPerDistance;
        if (depth >= camera.nearClipPlane && depth <= camera.farClipPlane) return true;
    }
    return false;
}

}  // namespace

bool StencilMarkedAt(const Scene& scene, const Camera& camera, glm::vec2 screenPoint) {
    const Ray ray = camera.RayThroughScreen(screenPoint);
    // Clipping is by depth along the camera's axis, not by distance along the ray.
    const float depthPerDistance = glm::dot(ray.direction, camera.transform().rotation() * glm::vec3(0, 0, 1));
    for (const MeshRenderer* renderer : scene.ComponentsOfType<MeshRenderer>())
        if (MarksAt(*renderer, camera, ray, depthPerDistance)) return true;
    return false;
}

bool StencilPasses(StencilCompare compare, bool marked) {
    // The test reads "reference OP stored value", as the renderer sets it.
    const int reference = kPortalStencilValue;
    const int stored = marked ? kPortalStencilValue : 0;
    switch (compare) {
        case StencilCompare::Never: return false;
        case StencilCompare::Less: return reference < stored;
        case StencilCompare::Equal: return reference == stored;
        case StencilCompare::LessEqual: return reference <= stored;
        case StencilCompare::Greater: return reference > stored;
        case StencilCompare::NotEqual: return reference != stored;
        case StencilCompare::GreaterEqual: return reference >= stored;
        case StencilCompare::Disabled:
        case StencilCompare::Always: break;
    }
    return true;
}

bool DrawnThroughStencilAt(const Scene& scene, const Camera& camera, glm::vec2 screenPoint, StencilCompare compare) {
    if (compare == StencilCompare::Disabled || compare == StencilCompare::Always) return true;
    return StencilPasses(compare, StencilMarkedAt(scene, camera, screenPoint));
}

}  // namespace kestro::engine
