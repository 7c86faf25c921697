#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class WrapMode { Repeat, Clamp };
enum class TextureFormat { RGBA32, RGB24 };

// CPU-side picture: rows top to bottom, 8 bits per channel.
class Texture {
public:
    Texture() = default;
    Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int channels() const { return format_ == TextureFormat::RGBA32 ? 4 : 3; }

    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    std::string name;
    WrapMode wrapMode = WrapMode::Repeat;

    // High-quality block compression in memory (BC1 for RGB24, BC3 for RGBA32). The
    // uncompressed pixels stay readable.
    void Compress();
    bool isCompressed() const { return !blocks_.empty(); }
    const std::vector<std::uint8_t>& compressedBlocks() const { return blocks_; }

private:
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> blocks_;
};

// A camera target: RGBA8 pixels the frame renderer writes, rows top to bottom.
class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    int depthBits_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
