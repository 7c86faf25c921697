#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "kestro/backends/render/gl_object.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::backends::render {

// A texture to sample: its name and whether its rows are stored top to bottom.
struct GlTextureRef {
    unsigned id = 0;
    bool topDown = false;
};

// Uploads engine pictures to the GPU once and again whenever their pixels change (their
// revision moves), and forgets them when their owner is gone. A picture can also be uploaded a
// few rows at a time ahead of its first drawing; drawing it finishes what is left. A compressed
// picture is uploaded as its blocks (S3TC) and sampled from them, or, where the driver has no
// S3TC, decoded from them once.
class GlTextureCache {
public:
    GlTextureCache();

    // A 1x1 opaque white texture for surfaces without a picture.
    GlTextureRef white() const { return {white_.id(), false}; }
    // The picture's texture; white for an empty or malformed picture.
    GlTextureRef For(const std::shared_ptr<engine::Texture>& texture);
    // A render texture whose pixels were written on the CPU side.
    GlTextureRef For(const std::shared_ptr<engine::RenderTexture>& texture);
    // Uploads whole rows of the picture's current pixels, at least one, until about `budget`
    // bytes are spent; the bytes uploaded, 0 when it is already on the GPU as it is now.
    std::size_t UploadAhead(const std::shared_ptr<engine::Texture>& texture, std::size_t budget);
    // Whether every pixel of a plain picture is at full alpha, looked at once per revision;
    // false for a compressed or malformed picture.
    bool IsOpaque(const std::shared_ptr<engine::Texture>& texture);
    void ForgetReleased();

private:
    struct Entry {
        std::weak_ptr<const void> owner;
        GlObject texture;
        int width = 0;
        int height = 0;
        int channels = 0;
        std::uint64_t revision = 0;
        engine::WrapMode wrap = engine::WrapMode::Repeat;
        bool blocks = false;
        int rowsIn = 0;                              // of this revision's pixels
        std::optional<std::uint64_t> alphaLookedAt;  // the revision whose alpha `opaque` tells
        bool opaque = false;
    };

    // Plain pixels to upload, rows top to bottom.
    struct Pixels {
        std::uint64_t revision = 0;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        int width = 0;
        int height = 0;
        int channels = 4;
        engine::WrapMode wrap = engine::WrapMode::Repeat;
        bool valid() const;
    };
    static Pixels PixelsOf(const engine::Texture& texture);

    Entry& Claim(const std::shared_ptr<const void>& owner);
    GlTextureRef UploadBlocks(const std::shared_ptr<engine::Texture>& texture);
    GlTextureRef Upload(const std::shared_ptr<const void>& owner, const Pixels& pixels);
    // Rows of `pixels` after those already in, until `budget` bytes are spent; the bytes sent.
    static std::size_t UploadRows(Entry& entry, const Pixels& pixels, std::size_t budget);
    static bool Current(const Entry& entry, const Pixels& pixels);

    GlObject white_;
    std::unordered_map<const void*, Entry> entries_;
};

}  // namespace kestro::backends::render
