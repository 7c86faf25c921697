#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestro::engine {

enum class WrapMode { Repeat, Clamp };
enum class TextureFormat { RGBA32, RGB24 };
// The block formats of a compressed texture: BC1 (8 bytes per 4x4 tile, opaque) and BC3 (16
// bytes per tile: BC1 colour plus an alpha block).
enum class BlockFormat { None, BC1, BC3 };

struct TextureBlocks {
    BlockFormat format = BlockFormat::None;
    std::vector<std::uint8_t> bytes;
};

// CPU-side picture: rows top to bottom, 8 bits per channel.
class Texture {
public:
    Texture() = default;
    Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int channels() const { return format_ == TextureFormat::RGBA32 ? 4 : 3; }

    // Taking the pixels to write counts as a change (see revision()).
    std::vector<std::uint8_t>& pixels() {
        ++revision_;
        return pixels_;
    }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Moves whenever the pixels or blocks may have been written: a drawing backend uploads the
    // picture again only then, instead of reading all of it every frame to find out.
    std::uint64_t revision() const { return revision_; }

    std::string name;
    WrapMode wrapMode = WrapMode::Repeat;

    // Takes the blocks in place of the pixels (see CompressedBlocks); None leaves it as it is.
    void UseBlocks(TextureBlocks blocks);
    bool isCompressed() const { return blockFormat_ != BlockFormat::None; }
    BlockFormat blockFormat() const { return blockFormat_; }
    const std::vector<std::uint8_t>& compressedBlocks() const { return blocks_; }
    // RGBA8 pixels decoded from the blocks (empty when not compressed), for a drawing backend
    // that cannot sample blocks itself.
    std::vector<std::uint8_t> DecompressedPixels() const;
    // The picture's bytes in memory: its pixels or its blocks.
    std::size_t bytesHeld() const { return pixels_.capacity() + blocks_.capacity(); }

    bool IsOpaque() const;

private:
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> blocks_;
    BlockFormat blockFormat_ = BlockFormat::None;
    std::uint64_t revision_ = 0;
};

// A camera target: RGBA8 pixels the frame renderer writes, rows top to bottom, all zero until
// then. The pixels are allocated at their first use: a screen-sized target that only a
// snapshot draws into would otherwise cost its whole size in the scene's first frame.
class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    // Taking the pixels to write counts as a change (see Texture::revision()).
    std::vector<std::uint8_t>& pixels();
    const std::vector<std::uint8_t>& pixels() const;
    std::uint64_t revision() const { return revision_; }
    // Set while a renderer that reads a drawn target back as the frames go on has not yet
    // handed over the pixels of the last drawing; they are the previous ones until then.
    bool pixelsPending() const { return pixelsPending_; }
    void SetPixelsPending(bool pending) { pixelsPending_ = pending; }

private:
    int width_;
    int height_;
    int depthBits_;
    bool pixelsPending_ = false;
    std::uint64_t revision_ = 0;
    mutable std::vector<std::uint8_t> pixels_;  // empty until first used
};

}  // namespace kestro::engine
