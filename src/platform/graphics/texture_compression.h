#pragma once

#include "platform/engine/texture.h"

namespace kestro::engine {

// High-quality block compression in memory: BC1 when every pixel is opaque, else BC3. The
// texture then holds only its blocks (pixels() is empty) and is drawn from them. Slow for a
// large picture: run it where it does not stall the frame loop.
void Compress(Texture& texture);

// The first half of Compress: the blocks of the pixels (None for an empty or malformed
// texture; safe on a worker while nothing writes the pixels). Texture::UseBlocks is the second.
TextureBlocks CompressedBlocks(const Texture& texture);

}  // namespace kestro::engine
