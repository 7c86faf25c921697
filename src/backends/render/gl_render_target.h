#pragma once

#include <cstdint>
#include <vector>

#include "kestro/backends/render/gl_object.h"

namespace kestro::backends::render {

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
    // Starts reading the colour buffer into a pixel buffer, a band of rows each call from now
    // on, while the frames go on; a read still on its way is replaced.
    void StartRead();
    // Takes the read a band further; the read started, as ReadTopDown gives it, once all of it
    // has arrived (out takes it in place of its own pixels); false (out untouched) while it is
    // on its way or when none was started. Never waits.
    bool FinishRead(std::vector<std::uint8_t>& out);
    bool reading() const { return reading_; }
    ~GlRenderTarget();

private:
    void DropRead();
    int BandRows() const;
    void ReadBand();
    bool CopyBand();

    GlObject framebuffer_;
    GlObject color_;
    GlObject depthStencil_;
    int width_ = 0;
    int height_ = 0;
    mutable std::vector<std::uint8_t> scratch_;
    GlObject pack_;             // the pixel buffer a read goes into, sized for the target
    void* bandDone_ = nullptr;  // the fence after the band of rows in flight
    bool reading_ = false;
    int rowsRead_ = 0;                  // bottom up, as GL counts them
    int rowsCopied_ = 0;                // of those read, into banded_
    std::vector<std::uint8_t> banded_;  // the picture being put together, rows top to bottom
};

}  // namespace kestro::backends::render
