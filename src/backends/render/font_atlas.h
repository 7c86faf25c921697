#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace kestro::engine {

// One glyph's quad in the text's layout space (y up) and its place in the atlas.
struct GlyphQuad {
    glm::vec2 min;
    glm::vec2 max;
    glm::vec2 uvMin;  // atlas coordinates, rows top to bottom
    glm::vec2 uvMax;
};

// A TrueType font rasterised on demand into one coverage atlas (8 bits per pixel, rows top to
// bottom). When the atlas is full it starts afresh.
class FontAtlas {
public:
    static constexpr int kSize = 1024;

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // False, with the reason, when the file cannot be read or is not a font.
    bool Load(const std::filesystem::path& file, std::string* error);
    bool loaded() const { return font_ != nullptr; }

    // UTF-8 text in the rectangle: words wrap at its width, each line is centred and the block
    // of lines is centred vertically; `size` is the line height in layout units.
    std::vector<GlyphQuad> Layout(const std::string& text, int size, glm::vec2 rectMin, glm::vec2 rectMax);

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // True once after glyphs were added (the GPU copy is stale).
    bool TakeChanged();

private:
    struct Glyph {
        glm::vec2 offset{0.0f};  // top-left of the bitmap from the pen, in pixels, y down
        glm::vec2 size{0.0f};
        glm::vec2 atlas{0.0f};
        float advance = 0.0f;
    };
    struct Font;

    const Glyph* GlyphOf(int codepoint, int rasterSize);
    void Clear();
    float Advance(int codepoint, int next, int rasterSize);

    std::vector<unsigned char> file_;
    std::unique_ptr<Font> font_;
    std::map<std::pair<int, int>, Glyph> glyphs_;
    std::vector<std::uint8_t> pixels_;
    int shelfX_ = 0;
    int shelfY_ = 0;
    int shelfHeight_ = 0;
    bool changed_ = false;
};

}  // namespace kestro::engine
