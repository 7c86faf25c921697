#pragma once

#include <string>

#include <glm/glm.hpp>

#include "kestro/backends/render/gl_object.h"

namespace kestro::backends::render {

// The one shader everything is drawn with: a texture (or a glyph coverage mask) times a tint.
// Vertices carry a position (attribute 0, vec3) and a texture coordinate (attribute 1, vec2).
class UnlitProgram {
public:
    static constexpr unsigned kPosition = 0;
    static constexpr unsigned kUv = 1;
    // Points the bound vertex array's two attributes into the bound buffer of interleaved
    // vertices: x, y, z, u, v.
    static void DescribeInterleavedVertices();

    // False, with the compiler's message in *error, when the shader does not build.
    bool Build(const char* versionLine, std::string* error);
    void Use() const;
    void SetTransform(const glm::mat4& clipFromModel) const;
    void SetTint(const glm::vec4& tint) const;
    // Pictures with rows top to bottom are sampled upside down relative to GL's bottom-up rows.
    void SetFlipV(bool flip) const;
    // The texture's red channel is coverage: the tint is drawn with that alpha.
    void SetCoverageOnly(bool coverage) const;

private:
    GlObject program_;
    int transform_ = -1;
    int tint_ = -1;
    int flipV_ = -1;
    int coverage_ = -1;
};

}  // namespace kestro::backends::render
