/*
 * Gives each engine picture a GL texture and uploads it again only when its content, shape or wrap
 * mode calls for it. Plain pixels are compared by hash at most once per frame, while compressed
 * blocks are uploaded once and then trusted to stay the same. Both paths share one map keyed by
 * the owner's address, with a weak pointer to notice when the owner is gone. Missing or malformed
 * pictures yield the white texture. Uploads bind to the active texture unit, so callers bind the
 * returned name themselves before drawing.
 */
#include "backends/render/gl_texture_cache.h"

#include <cstring>

#include <epoxy/gl.h>

namespace kestro::engine {
namespace {

// Four independent word lanes, so the check runs at memory speed: fast enough to run over a
// camera picture every frame.
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size) {
    // Whole 32-byte groups feed the lanes and the rest goes in byte by byte: 70 bytes make two
    // groups and a tail of 6. The lanes start from different seeds, so equal words in different
    // lanes do not give equal results.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    constexpr std::size_t kLanes = 4;
    std::uint64_t lanes[kLanes] = {size, size ^ 1, size ^ 2, size ^ 3};
    std::size_t i = 0;
    for (; i + 8 * kLanes <= size; i += 8 * kLanes)
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * kMultiplier;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    std::uint64_t hash = 0;
    // Multiplying between lanes makes their order count.
    for (const std::uint64_t lane : lanes) hash = (hash ^ lane) * kMultiplier;
    for (; i < size; ++i) hash = (hash ^ data[i]) * kMultiplier;
    return hash;
}

// Acts on the texture bound at the time. Only level 0 is ever uploaded, so the minifying filter
// must be one without mipmaps.
void SetSampling(WrapMode wrap) {
    const GLint mode = wrap == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

// Needs a current GL context, as the white texture is made at once.
GlTextureCache::GlTextureCache() : white_(GlObject::Make(GlKind::Texture)) {
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, white_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    SetSampling(WrapMode::Repeat);
}

GlTextureRef GlTextureCache::For(const std::shared_ptr<Texture>& texture) {
    if (!texture) return white();
    if (texture->isCompressed()) return UploadBlocks(texture);
    return Upload(texture, texture->pixels().data(), texture->pixels().size(), texture->width(), texture->height(),
                  texture->channels(), texture->wrapMode);
}

GlTextureRef GlTextureCache::UploadBlocks(const std::shared_ptr<Texture>& texture) {
    const bool bc3 = texture->blockFormat() == BlockFormat::BC3;
    const auto& blocks = texture->compressedBlocks();
    // Sizes round up to whole 4x4 blocks: a 10x6 picture has 3 * 2 blocks, which is 96 bytes at 16
    // per block or 48 at 8.
    const std::size_t expected = static_cast<std::size_t>((texture->width() + 3) / 4) *
                                 static_cast<std::size_t>((texture->height() + 3) / 4) * (bc3 ? 16 : 8);
    if (blocks.size() != expected) return white();
    const bool sampleBlocks = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    Entry& entry = Claim(texture);
    // Blocks are written once, when the picture is compressed; only the wrap mode can change.
    if (entry.texture && entry.blocks && entry.wrap == texture->wrapMode) return {entry.texture.id(), true};
    if (!entry.texture) entry.texture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture.id());
    // When only the wrap mode changed, the blocks are already on the GPU; both upload branches are
    // skipped and just the sampling is set.
    if (!entry.blocks && sampleBlocks) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0,
                               bc3 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                               texture->width(), texture->height(), 0, static_cast<GLsizei>(blocks.size()),
                               blocks.data());
    } else if (!entry.blocks) {
        // Without S3TC the blocks are decoded here, once, and uploaded as plain pixels.
        const std::vector<std::uint8_t> pixels = texture->DecompressedPixels();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
    SetSampling(texture->wrapMode);
    // This flag also keeps Upload from treating the texture as plain storage that it can overwrite
    // in place.
    entry.blocks = true;
    entry.width = texture->width();
    entry.height = texture->height();
    entry.wrap = texture->wrapMode;
    return {entry.texture.id(), true};
}

// Finds or creates the entry for an owner. Taking any owner as a const void pointer lets textures
// and render textures share the map. The reference stays valid while other entries are added,
// until this one is erased.
GlTextureCache::Entry& GlTextureCache::Claim(const std::shared_ptr<const void>& owner) {
    Entry& entry = entries_[owner.get()];
    // A released picture's address may be reused by a new one: start afresh.
    if (entry.owner.expired()) {
        entry = Entry{};
        entry.owner = owner;
    }
    return entry;
}

GlTextureRef GlTextureCache::For(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return white();
    // Render textures are taken as four channels and clamped, so their edges do not bleed in from
    // the opposite side.
    return Upload(texture, texture->pixels().data(), texture->pixels().size(), texture->width(), texture->height(), 4,
                  WrapMode::Clamp);
}

GlTextureRef GlTextureCache::Upload(const std::shared_ptr<const void>& owner, const std::uint8_t* pixels,
                                    std::size_t size, int width, int height, int channels, WrapMode wrap) {
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                 static_cast<std::size_t>(channels);
    // The size must match exactly, since GL reads that many bytes from the pointer: 4x2 with 3
    // channels needs 24. Bad input is turned away before an entry is made for it.
    if (width <= 0 || height <= 0 || size != expected) return white();

    Entry& entry = Claim(owner);
    // Later uses in the same frame skip the hash, so pixels changed after the first use show up
    // only after the next BeginFrame. Frames count from 1 and a new entry holds 0, so it is not
    // mistaken for a checked one.
    if (entry.texture && entry.checkedFrame == frame_) return {entry.texture.id(), true};
    entry.checkedFrame = frame_;
    const std::uint64_t hash = HashBytes(pixels, size);
    const bool sameShape = entry.texture && !entry.blocks && entry.width == width && entry.height == height && entry.channels == channels;
    if (sameShape && entry.hash == hash && entry.wrap == wrap) return {entry.texture.id(), true};

    if (!entry.texture) entry.texture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture.id());
    // RGB rows need not be multiples of 4 bytes: 5 pixels take 15, and the default alignment would
    // step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    // The same shape reuses the existing storage; a new shape, or a texture that held blocks, is
    // allocated again.
    if (sameShape)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, channels == 4 ? GL_RGBA8 : GL_RGB8, width, height, 0, format, GL_UNSIGNED_BYTE,
                     pixels);
    SetSampling(wrap);
    entry.blocks = false;
    entry.width = width;
    entry.height = height;
    entry.channels = channels;
    entry.hash = hash;
    entry.wrap = wrap;
    return {entry.texture.id(), true};
}

// Erasing an entry deletes its texture, so the GL context must be current.
void GlTextureCache::ForgetReleased() {
    std::erase_if(entries_, [](const auto& item) { return item.second.owner.expired(); });
}

}  // namespace kestro::engine
