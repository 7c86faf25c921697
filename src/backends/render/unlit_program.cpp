/*
 * Builds the shader program and sets its uniforms. Build compiles both stages behind a
 * caller-supplied version line, links them and looks up the uniform locations. The setters write
 * to whichever program is current, so Use has to come before them.
 */
#include "kestro/backends/render/unlit_program.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

namespace kestro::backends::render {
namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
uniform mat4 u_transform;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = u_transform * vec4(a_position, 1.0);
}
)";

// With coverage on, a red value of 0.5 under a tint of alpha 0.8 gives the tint's colour at alpha
// 0.4. The flip turns v = 0.25 into 0.75.
constexpr const char* kFragment = R"(
uniform sampler2D u_texture;
uniform vec4 u_tint;
uniform bool u_flipV;
uniform bool u_coverage;
in vec2 v_uv;
out vec4 o_color;
void main() {
    vec2 uv = u_flipV ? vec2(v_uv.x, 1.0 - v_uv.y) : v_uv;
    vec4 texel = texture(u_texture, uv);
    if (u_coverage) texel = vec4(1.0, 1.0, 1.0, texel.r);
    o_color = texel * u_tint;
}
)";

GLuint Compile(GLenum stage, const char* version, const char* body, std::string* error) {
    const GLuint shader = glCreateShader(stage);
    // GLSL wants the version directive first. The body starts with a line break, so the version
    // line needs none of its own.
    const char* parts[] = {version, body};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(shader);
    // Zero is never the name of a valid shader, so Build can test for it.
    return 0;
}

}  // namespace

bool UnlitProgram::Build(const char* versionLine, std::string* error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, versionLine, kVertex, error);
    const GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, versionLine, kFragment, error) : 0;
    // A vertex shader that compiled is released here when the fragment shader fails.
    if (!fragment) {
        if (vertex) glDeleteShader(vertex);
        return false;
    }
    GlObject program = GlObject::Make(GlKind::Program);
    glAttachShader(program.id(), vertex);
    glAttachShader(program.id(), fragment);
    glLinkProgram(program.id());
    // Attached shaders are only marked for deletion and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.id(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program.id(), sizeof log, nullptr, log);
        if (error) *error = std::string("shader link: ") + log;
        return false;
    }
    // Assigned only after a successful link, so a failed build leaves the members as they were.
    program_ = std::move(program);
    transform_ = glGetUniformLocation(program_.id(), "u_transform");
    tint_ = glGetUniformLocation(program_.id(), "u_tint");
    flipV_ = glGetUniformLocation(program_.id(), "u_flipV");
    coverage_ = glGetUniformLocation(program_.id(), "u_coverage");
    glUseProgram(program_.id());
    // The sampler reads texture unit 0, the unit PaintCanvas activates. The program remembers the
    // value, so setting it once is enough.
    glUniform1i(glGetUniformLocation(program_.id(), "u_texture"), 0);
    return true;
}

void UnlitProgram::Use() const { glUseProgram(program_.id()); }

void UnlitProgram::SetTransform(const glm::mat4& clipFromModel) const {
    glUniformMatrix4fv(transform_, 1, GL_FALSE, glm::value_ptr(clipFromModel));
}

void UnlitProgram::SetTint(const glm::vec4& tint) const { glUniform4fv(tint_, 1, glm::value_ptr(tint)); }

void UnlitProgram::SetFlipV(bool flip) const { glUniform1i(flipV_, flip ? 1 : 0); }

void UnlitProgram::SetCoverageOnly(bool coverage) const { glUniform1i(coverage_, coverage ? 1 : 0); }

void UnlitProgram::DescribeInterleavedVertices() {
    // Five floats make 20 bytes per vertex, with the texture coordinate 12 bytes in. The pointers
    // are offsets into the buffer bound at the time of the call.
    constexpr GLsizei kStride = 5 * sizeof(float);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(kUv);
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
}

}  // namespace kestro::backends::render
