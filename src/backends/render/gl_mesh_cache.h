#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "kestro/backends/render/gl_object.h"
#include "kestro/platform/engine/mesh.h"

namespace kestro::backends::render {

// Vertex and index buffers of the scene's meshes, rebuilt when a mesh's data changes.
class GlMeshCache {
public:
    struct Buffers {
        GlObject vertexArray;
        GlObject vertices;
        GlObject indices;
        int indexCount = 0;
    };

    // Null for a mesh with nothing to draw or with indices past its vertices.
    const Buffers* For(const std::shared_ptr<engine::Mesh>& mesh);
    void ForgetReleased();

private:
    struct Entry {
        std::weak_ptr<engine::Mesh> owner;
        std::uint64_t hash = 0;
        bool valid = false;
        Buffers buffers;
    };
    std::unordered_map<const engine::Mesh*, Entry> entries_;
};

}  // namespace kestro::backends::render
