/*
 * Owns an offscreen framebuffer and brings its colour back to the CPU, either in one go or band by
 * band through a pixel buffer. StartRead issues the first band with a fence behind it; FinishRead
 * polls the fence, copies the band that arrived and issues the next until all rows are in. The
 * other calls use the framebuffer and size that Prepare sets, so it has to succeed first. A change
 * of size drops a read in flight.
 */
#include "kestro/backends/render/gl_render_target.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

namespace kestro::backends::render {
namespace {

// A read goes a band of rows a frame: a software driver reads at once, in the frame that asks.
constexpr std::size_t kReadBandBytes = 2 * 1024 * 1024;

// GL's first row is the bottom one.
void CopyTopDown(const std::uint8_t* bottomUp, int width, int height, std::vector<std::uint8_t>& out) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    out.resize(row * static_cast<std::size_t>(height));
    // With a height of 3, output row 0 comes from GL row 2 and output row 2 from GL row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * row,
                    bottomUp + static_cast<std::size_t>(height - 1 - y) * row, row);
}

}  // namespace

// The fence is a bare handle that no GlObject releases, so it is deleted here.
GlRenderTarget::~GlRenderTarget() { DropRead(); }

bool GlRenderTarget::Prepare(int width, int height) {
    if (framebuffer_ && width == width_ && height == height_) return true;
    DropRead();
    // The pixel buffer was sized for the old dimensions; StartRead makes a new one when it finds
    // none.
    pack_.Reset();
    framebuffer_ = GlObject::Make(GlKind::Framebuffer);
    color_ = GlObject::Make(GlKind::Texture);
    depthStencil_ = GlObject::Make(GlKind::Renderbuffer);
    width_ = width;
    height_ = height;

    glBindTexture(GL_TEXTURE_2D, color_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level, and GL's default minifying filter expects mipmaps, without
    // which the texture would be incomplete.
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
        // An empty framebuffer makes the next Prepare allocate again, even for the same size.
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
    // Both rectangles use this target's size, so nothing is scaled. Framebuffer 0 is bound
    // afterwards, so a caller that goes on drawing here has to call Bind again.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderTarget::ReadTopDown(std::vector<std::uint8_t>& out) const {
    scratch_.resize(static_cast<std::size_t>(width_) * 4 * static_cast<std::size_t>(height_));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The pointer means client memory only while no pixel pack buffer is bound, which is why the
    // band functions unbind theirs.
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
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    rowsRead_ = rowsCopied_ = 0;
    reading_ = true;
    ReadBand();
}

// A target 1920 wide has rows of 7680 bytes, so a band is 2097152 / 7680 = 273 rows, and 1080 rows
// take four bands. At least one row is read however wide the target is.
int GlRenderTarget::BandRows() const {
    return std::max(1, static_cast<int>(kReadBandBytes / (static_cast<std::size_t>(width_) * 4)));
}

void GlRenderTarget::ReadBand() {
    const int rows = std::min(BandRows(), height_ - rowsRead_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_.id());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, glReadPixels takes its pointer as a byte offset, so each band
    // lands where its rows belong in the whole picture.
    const auto offset = static_cast<std::uintptr_t>(rowsRead_) * static_cast<std::uintptr_t>(width_) * 4;
    glReadPixels(0, rowsRead_, width_, rows, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<void*>(offset));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    rowsRead_ += rows;
    // The fence signals once the GPU has finished the commands before it, this band's read
    // included.
    bandDone_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Copies the rows read so far and not yet copied, turned top down, into the picture being put
// together.
bool GlRenderTarget::CopyBand() {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    const auto bytes = static_cast<GLsizeiptr>(row) * (rowsRead_ - rowsCopied_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_.id());
    // Maps just the rows that the last band added, as earlier ones are already in the picture.
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, static_cast<GLintptr>(row) * rowsCopied_, bytes,
                                          GL_MAP_READ_BIT);
    if (mapped) {
        banded_.resize(row * static_cast<std::size_t>(height_));
        const auto* from = static_cast<const std::uint8_t*>(mapped);
        for (int y = rowsCopied_; y < rowsRead_; ++y, from += row)
            std::memcpy(banded_.data() + static_cast<std::size_t>(height_ - 1 - y) * row, from, row);
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    rowsCopied_ = rowsRead_;
    return mapped != nullptr;
}

bool GlRenderTarget::FinishRead(std::vector<std::uint8_t>& out) {
    if (!reading_) return false;
    if (bandDone_) {
        // A timeout of zero only asks for the state. An unsignalled fence is kept for the next
        // call to ask again.
        const GLenum state = glClientWaitSync(static_cast<GLsync>(bandDone_), 0, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) return false;
        glDeleteSync(static_cast<GLsync>(bandDone_));
        bandDone_ = nullptr;
    }
    // A failed mapping ends the whole read; later calls return false until StartRead is called
    // again.
    if (!CopyBand()) {
        DropRead();
        return false;
    }
    // Each call completes one band at most, so a picture of four bands needs at least four calls,
    // and the last of them returns true.
    if (rowsRead_ < height_) {
        ReadBand();
        return false;
    }
    reading_ = false;
    // The caller's old storage becomes the next picture's buffer; CopyBand sizes it again before
    // writing.
    out.swap(banded_);
    return true;
}

void GlRenderTarget::DropRead() {
    if (bandDone_) glDeleteSync(static_cast<GLsync>(bandDone_));
    bandDone_ = nullptr;
    reading_ = false;
}

}  // namespace kestro::backends::render
