/*
 * Keeps a GL texture for each engine picture, keyed by the picture's address, and sends pixels
 * again when the texture is behind. Plain and render textures are reduced to a Pixels view and
 * share Upload, while compressed pictures go through UploadBlocks. UploadAhead and Upload both end
 * in UploadRows and share the entry's count of rows sent, so drawing a picture sent halfway sends
 * just the rest. Uploading binds to the active texture unit and leaves the binding changed.
 */
#include "kestro/backends/render/gl_texture_cache.h"

#include <algorithm>
#include <utility>

#include <epoxy/gl.h>

namespace kestro::backends::render {

using engine::Texture;
using engine::WrapMode;

namespace {

void SetSampling(WrapMode wrap) {
    const GLint mode = wrap == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

// The texture is made during construction, so a GL context must be current by then.
GlTextureCache::GlTextureCache() : white_(GlObject::Make(GlKind::Texture)) {
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, white_.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    SetSampling(WrapMode::Repeat);
}

// The exact size match keeps UploadRows from reading past the data. The signs are tested first
// because a negative size would turn into a huge one when cast.
bool GlTextureCache::Pixels::valid() const {
    return width > 0 && height > 0 &&
           size ==
               static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
}

// The view borrows the texture's pixel storage, so it must be used before those pixels are changed
// or released.
GlTextureCache::Pixels GlTextureCache::PixelsOf(const Texture& texture) {
    const std::vector<std::uint8_t>& pixels = texture.pixels();
    return {texture.revision(), pixels.data(),      pixels.size(),   texture.width(),
            texture.height(),   texture.channels(), texture.wrapMode};
}

GlTextureRef GlTextureCache::For(const std::shared_ptr<Texture>& texture) {
    if (!texture) return white();
    if (texture->isCompressed()) return UploadBlocks(texture);
    return Upload(texture, PixelsOf(*texture));
}

std::size_t GlTextureCache::UploadAhead(const std::shared_ptr<Texture>& texture, std::size_t budget) {
    if (!texture || texture->isCompressed()) return 0;
    const Pixels pixels = PixelsOf(*texture);
    if (!pixels.valid()) return 0;
    Entry& entry = Claim(texture);
    if (Current(entry, pixels)) return 0;
    return UploadRows(entry, pixels, budget);
}

bool GlTextureCache::IsOpaque(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->isCompressed() || !PixelsOf(*texture).valid()) return false;
    Entry& entry = Claim(texture);
    // The optional starts empty and so differs from every revision, which forces the first look.
    if (entry.alphaLookedAt != texture->revision()) {
        entry.alphaLookedAt = texture->revision();
        entry.opaque = texture->IsOpaque();
    }
    return entry.opaque;
}

GlTextureRef GlTextureCache::UploadBlocks(const std::shared_ptr<Texture>& texture) {
    const bool bc3 = texture->blockFormat() == engine::BlockFormat::BC3;
    const auto& blocks = texture->compressedBlocks();
    // Sizes round up to whole 4x4 blocks: a 10x6 BC3 picture has 3 * 2 blocks of 16 bytes, 96 in
    // all.
    const std::size_t expected = static_cast<std::size_t>((texture->width() + 3) / 4) *
                                 static_cast<std::size_t>((texture->height() + 3) / 4) * (bc3 ? 16 : 8);
    if (blocks.size() != expected) return white();
    const bool sampleBlocks = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    Entry& entry = Claim(texture);
    // Blocks are written once, when the picture is compressed; only the wrap mode can change.
    if (entry.texture && entry.blocks && entry.wrap == texture->wrapMode) return {entry.texture.id(), true};
    // When only the wrap mode changed, the texture and its blocks are kept: both upload branches
    // are skipped and just the sampling is set.
    if (!entry.texture) entry.texture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture.id());
    if (!entry.blocks && sampleBlocks) {
        glCompressedTexImage2D(
            GL_TEXTURE_2D, 0, bc3 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
            texture->width(), texture->height(), 0, static_cast<GLsizei>(blocks.size()), blocks.data());
    } else if (!entry.blocks) {
        // Without S3TC the blocks are decoded here, once, and uploaded as plain pixels.
        const std::vector<std::uint8_t> pixels = texture->DecompressedPixels();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
    SetSampling(texture->wrapMode);
    // Also marks the texture as unfit for plain rows: Current and UploadRows treat it as a
    // different shape, so plain pixels get new storage.
    entry.blocks = true;
    entry.width = texture->width();
    entry.height = texture->height();
    entry.wrap = texture->wrapMode;
    return {entry.texture.id(), true};
}

GlTextureCache::Entry& GlTextureCache::Claim(const std::shared_ptr<const void>& owner) {
    Entry& entry = entries_[owner.get()];
    // A released picture's address may be reused by a new one: start afresh.
    if (entry.owner.expired()) {
        // Replacing the entry also deletes the GL texture of the picture that had this address.
        entry = Entry{};
        entry.owner = owner;
    }
    return entry;
}

GlTextureRef GlTextureCache::For(const std::shared_ptr<engine::RenderTexture>& texture) {
    if (!texture) return white();
    const std::vector<std::uint8_t>& pixels = std::as_const(*texture).pixels();
    return Upload(texture, {texture->revision(), pixels.data(), pixels.size(), texture->width(), texture->height(), 4,
                            WrapMode::Clamp});
}

// A picture sent in part isn't current, as rowsIn falls short of its height. The wrap mode is left
// out because changing it needs no pixels.
bool GlTextureCache::Current(const Entry& entry, const Pixels& pixels) {
    return entry.texture && !entry.blocks && entry.width == pixels.width && entry.height == pixels.height &&
           entry.channels == pixels.channels && entry.revision == pixels.revision && entry.rowsIn == pixels.height;
}

GlTextureRef GlTextureCache::Upload(const std::shared_ptr<const void>& owner, const Pixels& pixels) {
    if (!pixels.valid()) return white();
    Entry& entry = Claim(owner);
    // A budget of the full size covers whatever rows are left, so the texture is complete before
    // it is handed out.
    if (!Current(entry, pixels)) UploadRows(entry, pixels, pixels.size);
    // Catches a wrap mode that changed while the pixels stayed the same; UploadRows sets it
    // otherwise.
    if (entry.wrap != pixels.wrap) {
        glBindTexture(GL_TEXTURE_2D, entry.texture.id());
        SetSampling(pixels.wrap);
        entry.wrap = pixels.wrap;
    }
    return {entry.texture.id(), true};
}

std::size_t GlTextureCache::UploadRows(Entry& entry, const Pixels& pixels, std::size_t budget) {
    const bool sameShape = entry.texture && !entry.blocks && entry.width == pixels.width &&
                           entry.height == pixels.height && entry.channels == pixels.channels;
    // Rows of an older revision or another shape don't count, so sending starts again at the first
    // row.
    if (!sameShape || entry.revision != pixels.revision) entry.rowsIn = 0;
    if (!entry.texture) entry.texture = GlObject::Make(GlKind::Texture);
    glBindTexture(GL_TEXTURE_2D, entry.texture.id());
    // Rows are tightly packed: 5 RGB pixels take 15 bytes, where GL's default alignment of 4 would
    // step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = pixels.channels == 4 ? GL_RGBA : GL_RGB;
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.channels);
    // At 1024 bytes a row, a budget of 10000 sends 9 rows, and one of 500 still sends 1, so each
    // call makes progress. The upper bound is at least 1 because callers come here only when the
    // entry isn't current.
    const int rows = static_cast<int>(
        std::clamp<std::size_t>(budget / rowBytes, 1, static_cast<std::size_t>(pixels.height - entry.rowsIn)));
    const std::uint8_t* from = pixels.data + static_cast<std::size_t>(entry.rowsIn) * rowBytes;
    // RGB pictures are held as RGBA too: a second texture format would make the driver build every
    // shader variant again for it, in the frame that first shows such a picture (the snapshot).
    if (!sameShape && rows == pixels.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width, pixels.height, 0, format, GL_UNSIGNED_BYTE, from);
    } else {
        // Reserves storage for the whole picture with no pixels, so that this band and later ones
        // can fill it in place.
        if (!sameShape)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width, pixels.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
        // The picture's top row goes in as texture row 0, which is why the references handed out
        // say topDown.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, entry.rowsIn, pixels.width, rows, format, GL_UNSIGNED_BYTE, from);
    }
    if (!sameShape || entry.wrap != pixels.wrap) SetSampling(pixels.wrap);
    entry.blocks = false;
    entry.width = pixels.width;
    entry.height = pixels.height;
    entry.channels = pixels.channels;
    // Stored even when rows are still missing, so the next call with this revision carries on from
    // rowsIn.
    entry.revision = pixels.revision;
    entry.wrap = pixels.wrap;
    entry.rowsIn += rows;
    return static_cast<std::size_t>(rows) * rowBytes;
}

void GlTextureCache::ForgetReleased() {
    // Erasing an entry deletes its GL texture, so the context must be current.
    std::erase_if(entries_, [](const auto& item) { return item.second.owner.expired(); });
}

}  // namespace kestro::backends::render
