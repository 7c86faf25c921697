/*
 * Replaces a texture's pixels with compressed blocks, or hands the blocks back and leaves the
 * texture unchanged. The overload without a compressor looks up the engine's shared one and
 * forwards to the overload that checks the texture first.
 */
#include "kestro/platform/graphics/texture_compression.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"

namespace kestro::platform {

using engine::Texture;

namespace {

const TextureCompressor* SharedCompressor(const Texture& texture) {
    const TextureCompressor* compressor = engine::Engine::SharedTextureCompressor();
    if (!compressor)
        engine::LogError("Texture " + texture.name + ": the platform has no block compressor; not compressed");
    return compressor;
}

}  // namespace

void Compress(const TextureCompressor& compressor, Texture& texture) {
    // An already compressed texture has given up its pixels, so without this early return it would
    // fail the size check below and be logged as an error.
    if (texture.isCompressed() || texture.width() == 0 || texture.height() == 0) return;
    // Both sides are widened before multiplying so that the product cannot overflow int.
    const std::size_t pixels = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
    if (texture.pixels().size() != pixels * static_cast<std::size_t>(texture.channels())) {
        engine::LogError("Texture " + texture.name + ": pixel buffer does not match its size; not compressed");
        return;
    }
    texture.UseBlocks(compressor.Blocks(texture));
}

void Compress(Texture& texture) {
    if (const TextureCompressor* compressor = SharedCompressor(texture)) Compress(*compressor, texture);
}

engine::TextureBlocks CompressedBlocks(const Texture& texture) {
    const TextureCompressor* compressor = SharedCompressor(texture);
    return compressor ? compressor->Blocks(texture) : engine::TextureBlocks{};
}

}  // namespace kestro::platform
