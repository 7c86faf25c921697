/*
 * Keeps an offscreen framebuffer at a requested size and copies its colour back to the CPU.
 * Prepare has to succeed before Bind or ReadTopDown is of use, and Bind sets the viewport to the
 * whole target. All of them change the current framebuffer binding, except a Prepare that finds
 * the size unchanged.
 */
#include "backends/render/gl_render_target.h"

#include <cstring>

#include <epoxy/gl.h>

namespace kestro::engine {

bool GlRenderTarget::Prepare(int width, int height) {
    if (framebuffer_ && width == width_ && height == height_) return true;
    // Assigning new objects deletes the old ones, so a colour texture name fetched before a resize
    // is no longer valid.
    framebuffer_ = GlObject::Make(GlKind::Framebuffer);
    color_ = GlObject::Make(GlKind::Texture);
    depthStencil_ = GlObject::Make(GlKind::Renderbuffer);
    width_ = width;
    height_ = height;

    glBindTexture(GL_TEXTURE_2D, color_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete for sampling.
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
    // Dropping the framebuffer makes the next call try again, even at the same size.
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

void GlRenderTarget::ReadTopDown(std::vector<std::uint8_t>& out) const {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    scratch_.resize(row * static_cast<std::size_t>(height_));
    out.resize(scratch_.size());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    // Rows are packed without padding; a leftover alignment of 8 would pad rows of odd width and
    // break the row arithmetic below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
    // GL's first row is the bottom one.
    for (int y = 0; y < height_; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * row,
                    scratch_.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
}

}  // namespace kestro::engine
