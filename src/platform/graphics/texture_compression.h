#pragma once

#include "kestro/platform/engine/texture.h"

namespace kestro::platform {

// The block compressor a platform provides (Services::compressor): BC1 when every pixel is
// opaque, else BC3, at high quality. Slow for a large picture: run it where it does not stall
// the frame loop. Holds no state that a call changes: safe on any thread.
class TextureCompressor {
public:
    virtual ~TextureCompressor() = default;
    // The blocks of the pixels (None for an empty or malformed texture; safe on a worker while
    // nothing writes the pixels). Texture::UseBlocks is the second half.
    virtual engine::TextureBlocks Blocks(const engine::Texture& texture) const = 0;
};

// The texture then holds only its blocks (pixels() is empty) and is drawn from them.
void Compress(const TextureCompressor& compressor, engine::Texture& texture);

// With the compressor of Engine::SharedTextureCompressor; with none, nothing is compressed and
// that is logged.
void Compress(engine::Texture& texture);
engine::TextureBlocks CompressedBlocks(const engine::Texture& texture);

}  // namespace kestro::platform
