#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "kestro/backends/render/gl_object.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::engine {

// A texture to sample: its name and whether its rows are stored top to bottom.
struct GlTextureRef {
    unsigned id = 0;
    bool topDown = false;
};

// Uploads engine pictures to the GPU once and again whenever their pixels change (their
// revision moves), and forgets them when their owner is gone. A compressed
// picture is uploaded as its blocks (S3TC) and sampled from them, or, where the driver has no
// S3TC, decoded from them once.
class GlTextureCache {
public:
    GlTextureCache();

    // A 1x1 opaque white texture for surfaces without a picture.
    GlTextureRef white() const { return {white_.id(), false}; }
    // The picture's texture; white for an empty or malformed picture.
    GlTextureRef For(const std::shared_ptr<Texture>& texture);
    // A render texture whose pixels were written on the CPU side.
    GlTextureRef For(const std::shared_ptr<RenderTexture>& texture);
    void ForgetReleased();

private:
    struct Entry {
        std::weak_ptr<const void> owner;
        GlObject texture;
        int width = 0;
        int height = 0;
        int channels = 0;
        std::uint64_t revision = 0;
        WrapMode wrap = WrapMode::Repeat;
        bool blocks = false;
    };

    Entry& Claim(const std::shared_ptr<const void>& owner);
    GlTextureRef UploadBlocks(const std::shared_ptr<Texture>& texture);

    GlTextureRef Upload(const std::shared_ptr<const void>& owner, std::uint64_t revision, const std::uint8_t* pixels,
                        std::size_t size, int width, int height, int channels, WrapMode wrap);

    GlObject white_;
    std::unordered_map<const void*, Entry> entries_;
};

}  // namespace kestro::engine
