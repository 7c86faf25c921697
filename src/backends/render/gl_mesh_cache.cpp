/*
 * Keeps a vertex array with its vertex and index buffers for each mesh, keyed by the mesh's
 * address, and refills them when a hash of the mesh's contents moves. Each lookup hashes vertices,
 * texture coordinates and triangles again, but checks the indices and uploads only on a change.
 * Entries hold their mesh weakly, so the buffers of a released mesh stay until ForgetReleased runs
 * or its address is used again.
 */
#include "kestro/backends/render/gl_mesh_cache.h"

#include <cstring>
#include <vector>

#include <epoxy/gl.h>

#include "kestro/backends/render/unlit_program.h"

namespace kestro::backends::render {

using engine::Mesh;

namespace {

// The byte size goes in first, so the same bytes split differently between the arrays hash
// differently. Three 32-bit indices are 12 bytes: one 8-byte word, then four single bytes.
template <class T>
std::uint64_t Mix(std::uint64_t hash, const std::vector<T>& values) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    const std::size_t size = values.size() * sizeof(T);
    hash = (hash ^ size) * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    for (; i < size; ++i) hash = (hash ^ bytes[i]) * kMultiplier;
    return hash;
}

std::uint64_t HashMesh(const Mesh& mesh) { return Mix(Mix(Mix(1, mesh.vertices), mesh.uv), mesh.triangles); }

// An index past the vertices would make the draw read outside the vertex buffer. Fewer than three
// indices also fail, as they make no triangle.
bool IndicesInRange(const Mesh& mesh) {
    for (const auto index : mesh.triangles)
        if (index >= mesh.vertices.size()) return false;
    return mesh.triangles.size() >= 3;
}

void Fill(GlMeshCache::Buffers& buffers, const Mesh& mesh) {
    std::vector<float> interleaved;
    interleaved.reserve(mesh.vertices.size() * 5);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const glm::vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : glm::vec2(0.0f);
        interleaved.insert(interleaved.end(), {mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z, uv.x, uv.y});
    }
    if (!buffers.vertexArray) {
        buffers.vertexArray = GlObject::Make(GlKind::VertexArray);
        buffers.vertices = GlObject::Make(GlKind::Buffer);
        buffers.indices = GlObject::Make(GlKind::Buffer);
    }
    glBindVertexArray(buffers.vertexArray.id());
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertices.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    // The vertex array records this binding, so it has to be bound by now and released before
    // another index buffer is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(std::uint32_t)),
                 mesh.triangles.data(), GL_STATIC_DRAW);
    UnlitProgram::DescribeInterleavedVertices();
    glBindVertexArray(0);
    // Drops an incomplete last triangle: 7 indices draw 6.
    buffers.indexCount = static_cast<int>(mesh.triangles.size() / 3 * 3);
}

}  // namespace

const GlMeshCache::Buffers* GlMeshCache::For(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh) return nullptr;
    Entry& entry = entries_[mesh.get()];
    // True for an entry just inserted, and for one whose mesh died and left its address to a new
    // mesh.
    if (entry.owner.expired()) {
        entry = Entry{};
        entry.owner = mesh;
    }
    const std::uint64_t hash = HashMesh(*mesh);
    if (!entry.buffers.vertexArray || entry.hash != hash) {
        entry.hash = hash;
        entry.valid = IndicesInRange(*mesh);
        if (entry.valid) Fill(entry.buffers, *mesh);
    }
    // Map entries don't move when others are added, so the pointer holds until its entry is
    // erased.
    return entry.valid ? &entry.buffers : nullptr;
}

void GlMeshCache::ForgetReleased() {
    std::erase_if(entries_, [](const auto& item) { return item.second.owner.expired(); });
}

}  // namespace kestro::backends::render
