/*
 * Streams triangles through one vertex array and one buffer whose contents are replaced on each
 * draw. The attribute layout is recorded once at construction.
 */
#include "kestro/backends/render/vertex_stream.h"

#include <epoxy/gl.h>

#include "kestro/backends/render/unlit_program.h"

namespace kestro::backends::render {

VertexStream::VertexStream()
    : vertexArray_(GlObject::Make(GlKind::VertexArray)), buffer_(GlObject::Make(GlKind::Buffer)) {
    glBindVertexArray(vertexArray_.id());
    glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
    UnlitProgram::DescribeInterleavedVertices();
    glBindVertexArray(0);
}

void VertexStream::DrawTriangles(const std::vector<float>& vertices) {
    if (vertices.empty()) return;
    glBindVertexArray(vertexArray_.id());
    // The array buffer binding is not part of the vertex array's state, so it is bound again for
    // the upload.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 5));
    glBindVertexArray(0);
}

void AppendQuad(std::vector<float>& out, const float (&corners)[4][3], float u0, float v0, float u1, float v1) {
    const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    // Two triangles sharing the diagonal from corner 0 to corner 2: six vertices, 30 floats.
    for (const int i : {0, 1, 2, 2, 3, 0})
        out.insert(out.end(), {corners[i][0], corners[i][1], corners[i][2], uv[i][0], uv[i][1]});
}

}  // namespace kestro::backends::render
