#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/backends/text/text_shaper.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::backends::render {

// One glyph's quad in the text's layout space (y up) and its place in the atlas, or its own
// picture for a colour glyph (an emoji), drawn whole.
struct GlyphQuad {
    glm::vec2 min;
    glm::vec2 max;
    glm::vec2 uvMin;  // atlas coordinates, rows top to bottom
    glm::vec2 uvMax;
    std::shared_ptr<engine::Texture> picture;
};

// TrueType faces rasterised on demand into one coverage atlas (8 bits per pixel, rows top to
// bottom), with the shaping and line layout of the texts drawn from them. When the atlas is full
// it starts afresh.
class FontAtlas {
public:
    static constexpr int kSize = 1024;

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Adds a face after those loaded (the first is the main one; later ones draw the letters it
    // lacks). False, with the reason, when the file cannot be read or is not a font.
    bool Load(const std::filesystem::path& file, std::string* error);
    bool loaded() const { return !faces_.empty(); }

    // UTF-8 text in the rectangle: shaped and put in reading order, words wrap at its width, the
    // size shrinks until the lines fit its height, each line is centred and the block of lines is
    // centred vertically; `size` is the line height in layout units. A text is shaped once and
    // kept while it is drawn at that size in a rectangle of that size.
    std::vector<GlyphQuad> Layout(const std::string& text, int size, glm::vec2 rectMin, glm::vec2 rectMax);

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // True once after glyphs were added (the GPU copy is stale).
    bool TakeChanged();

private:
    struct Glyph {
        glm::vec2 offset{0.0f};  // top-left of the bitmap from the pen, in pixels, y down
        glm::vec2 size{0.0f};
        glm::vec2 atlas{0.0f};
    };
    struct Face;
    // A text's glyphs relative to its rectangle's centre, at `scale` layout units per line unit.
    struct Laid {
        std::vector<backends::text::PlacedGlyph> glyphs;
        float scale = 0.0f;
    };

    const Laid& LaidOut(const std::string& text, int size, glm::vec2 box);
    const Glyph* GlyphOf(int face, unsigned id, int rasterSize);
    const std::shared_ptr<engine::Texture>& PictureOf(int face, unsigned id);
    void Clear();

    backends::text::TextShaper shaper_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::tuple<int, unsigned, int>, Glyph> glyphs_;
    std::map<std::pair<int, unsigned>, std::shared_ptr<engine::Texture>> pictures_;
    std::unordered_map<std::string, Laid> laid_;
    std::vector<std::uint8_t> pixels_;
    int shelfX_ = 0;
    int shelfY_ = 0;
    int shelfHeight_ = 0;
    bool changed_ = false;
};

}  // namespace kestro::backends::render
