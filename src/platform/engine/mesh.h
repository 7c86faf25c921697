#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace kestro::engine {

struct Mesh {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> triangles;  // three indices per triangle, clockwise seen from the front
};

// A UV sphere around the origin. u runs once around (0 at +z, increasing eastward), v from the
// bottom pole (0) to the top (1). insideOut flips the winding so the faces look inwards.
std::shared_ptr<Mesh> MakeUvSphere(float radius, int segments, int rings, bool insideOut);
// A quad in the local x-y plane facing -z, centred, with uv (0,0) at bottom left.
std::shared_ptr<Mesh> MakeQuad(float width, float height);

}  // namespace kestro::engine
