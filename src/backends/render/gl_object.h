#pragma once

namespace kestro::backends::render {

enum class GlKind { Texture, Buffer, VertexArray, Framebuffer, Renderbuffer, Program, Sampler };

// Owns one OpenGL object name and deletes it with the matching call. Move-only; the context
// that made it must be current when it is destroyed.
class GlObject {
public:
    GlObject() = default;
    static GlObject Make(GlKind kind);
    // Takes ownership of a name made elsewhere (a linked program).
    GlObject(GlKind kind, unsigned id) : kind_(kind), id_(id) {}
    ~GlObject() { Reset(); }
    GlObject(GlObject&& other) noexcept : kind_(other.kind_), id_(other.id_) { other.id_ = 0; }
    GlObject& operator=(GlObject&& other) noexcept;
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    unsigned id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void Reset();

private:
    GlKind kind_ = GlKind::Texture;
    unsigned id_ = 0;
};

}  // namespace kestro::backends::render
