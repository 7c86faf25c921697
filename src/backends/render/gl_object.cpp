/*
 * Creates and deletes OpenGL names of several kinds behind one owner type. The kind picked in Make
 * stays with the name and selects the matching delete call in Reset; name 0 means nothing is
 * owned.
 */
#include "kestro/backends/render/gl_object.h"

#include <epoxy/gl.h>

namespace kestro::backends::render {

GlObject GlObject::Make(GlKind kind) {
    GLuint id = 0;
    switch (kind) {
        case GlKind::Texture: glGenTextures(1, &id); break;
        case GlKind::Buffer: glGenBuffers(1, &id); break;
        case GlKind::VertexArray: glGenVertexArrays(1, &id); break;
        case GlKind::Framebuffer: glGenFramebuffers(1, &id); break;
        case GlKind::Renderbuffer: glGenRenderbuffers(1, &id); break;
        case GlKind::Program: id = glCreateProgram(); break;
        case GlKind::Sampler: glGenSamplers(1, &id); break;
    }
    return GlObject(kind, id);
}

GlObject& GlObject::operator=(GlObject&& other) noexcept {
    // Without this test a self-move would delete the name it is meant to keep.
    if (this != &other) {
        Reset();
        kind_ = other.kind_;
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void GlObject::Reset() {
    // Empty and moved-from objects also come through here from the destructor, and must make no GL
    // call.
    if (id_ == 0) return;
    GLuint id = id_;
    switch (kind_) {
        case GlKind::Texture: glDeleteTextures(1, &id); break;
        case GlKind::Buffer: glDeleteBuffers(1, &id); break;
        case GlKind::VertexArray: glDeleteVertexArrays(1, &id); break;
        case GlKind::Framebuffer: glDeleteFramebuffers(1, &id); break;
        case GlKind::Renderbuffer: glDeleteRenderbuffers(1, &id); break;
        case GlKind::Program: glDeleteProgram(id); break;
        case GlKind::Sampler: glDeleteSamplers(1, &id); break;
    }
    id_ = 0;
}

}  // namespace kestro::backends::render
