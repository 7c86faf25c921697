#include "kestro/backends/render/gl_render_target.h"

#include <cstring>

#include <epoxy/gl.h>

namespace kestro::engine {
namespace {

// GL's first row is the bottom one.
void CopyTopDown(const std::uint8_t* bottomUp, int width, int height, std::vector<std::uint8_t>& out) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    out.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * row,
                    bottomUp + static_cast<std::size_t>(height - 1 - y) * row, row);
}

}  // namespace

GlRenderTarget::~GlRenderTarget() { DropRead(); }

bool GlRenderTarget::Prepare(int width, int height) {
    if (framebuffer_ && width == width_ && height == height_) return true;
    DropRead();
    pack_.Reset();
    framebuffer_ = GlObject::Make(GlKind::Framebuffer);
    color_ = GlObject::Make(GlKind::Texture);
    depthStencil_ = GlObject::Make(GlKind::Renderbuffer);
    width_ = width;
    height_ = height;

    glBindTexture(GL_TEXTURE_2D, color_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_.id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_.id(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_.id());
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        framebuffer_.Reset();
        width_ = height_ = 0;
    }
    return complete;
}

void GlRenderTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    glViewport(0, 0, width_, height_);
}

void GlRenderTarget::CopyColorFrom(const GlRenderTarget& source) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.id());
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderTarget::ReadTopDown(std::vector<std::uint8_t>& out) const {
    scratch_.resize(static_cast<std::size_t>(width_) * 4 * static_cast<std::size_t>(height_));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
    CopyTopDown(scratch_.data(), width_, height_, out);
}

void GlRenderTarget::StartRead() {
    DropRead();
    const auto bytes = static_cast<GLsizeiptr>(width_) * 4 * height_;
    if (!pack_) {
        pack_ = GlObject::Make(GlKind::Buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_.id());
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_.id());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    readDone_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool GlRenderTarget::FinishRead(std::vector<std::uint8_t>& out) {
    if (!readDone_) return false;
    const GLenum state = glClientWaitSync(static_cast<GLsync>(readDone_), 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) return false;
    DropRead();
    const auto bytes = static_cast<GLsizeiptr>(width_) * 4 * height_;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_.id());
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    if (mapped) CopyTopDown(static_cast<const std::uint8_t*>(mapped), width_, height_, out);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return mapped != nullptr;
}

void GlRenderTarget::DropRead() {
    if (readDone_) glDeleteSync(static_cast<GLsync>(readDone_));
    readDone_ = nullptr;
}

}  // namespace kestro::engine
