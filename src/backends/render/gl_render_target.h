#pragma once

#include <cstdint>
#include <vector>

#include "kestro/backends/render/gl_object.h"

namespace kestro::engine {

// An offscreen framebuffer: RGBA8 colour that can be sampled, depth 24 and stencil 8.
class GlRenderTarget {
public:
    // (Re)allocates when the size changes; false when the driver refuses the framebuffer.
    bool Prepare(int width, int height);
    void Bind() const;
    // Copies the colour of a target of the same size into this one.
    void CopyColorFrom(const GlRenderTarget& source);
    int width() const { return width_; }
    int height() const { return height_; }
    unsigned colorTexture() const { return color_.id(); }
    // The colour buffer as RGBA rows top to bottom.
    void ReadTopDown(std::vector<std::uint8_t>& out) const;
    // Starts reading the colour buffer into a pixel buffer, which the driver fills while the
    // frames go on; a read still on its way is replaced.
    void StartRead();
    // The read started, as ReadTopDown gives it, once it has arrived; false (out untouched)
    // while it is on its way or when none was started. Never waits.
    bool FinishRead(std::vector<std::uint8_t>& out);
    bool reading() const { return readDone_ != nullptr; }
    ~GlRenderTarget();

private:
    void DropRead();

    GlObject framebuffer_;
    GlObject color_;
    GlObject depthStencil_;
    int width_ = 0;
    int height_ = 0;
    mutable std::vector<std::uint8_t> scratch_;
    GlObject pack_;             // the pixel buffer a read goes into, sized for the target
    void* readDone_ = nullptr;  // the fence after the read in flight
};

}  // namespace kestro::engine
