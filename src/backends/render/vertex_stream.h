#pragma once

#include <vector>

#include "kestro/backends/render/gl_object.h"

namespace kestro::backends::render {

// Geometry made anew each draw (backgrounds, UI quads, glyphs): triangles of x, y, z, u, v.
class VertexStream {
public:
    VertexStream();
    void DrawTriangles(const std::vector<float>& vertices);

private:
    GlObject vertexArray_;
    GlObject buffer_;
};

// Appends the two triangles of a quad given its corners in order bottom-left, top-left,
// top-right, bottom-right, with the texture rectangle uvMin..uvMax.
void AppendQuad(std::vector<float>& out, const float (&corners)[4][3], float u0, float v0, float u1, float v1);

}  // namespace kestro::backends::render
