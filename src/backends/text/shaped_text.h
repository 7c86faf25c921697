#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kestro::backends::text {

// Lengths are in line units: 1 is a face's ascent minus its descent, so glyphs of every face
// meet at the same size.

// One glyph as the shaper placed it, before lines are made.
struct ShapedGlyph {
    int face = 0;
    unsigned id = 0;
    float advance = 0.0f;
    glm::vec2 offset{0.0f};
    int cluster = 0;  // index of the first code point of its cluster in the paragraph
};

// A stretch of one embedding level and one face; its glyphs are in drawing order, left to right.
struct ShapedRun {
    int level = 0;
    std::vector<ShapedGlyph> glyphs;
};

// One paragraph (a text between line feeds), its runs in reading order.
struct ShapedParagraph {
    std::u32string text;
    std::vector<ShapedRun> runs;
};

// A glyph on a line: `pen` is its origin on the baseline, measured from the line's left end.
struct PlacedGlyph {
    int face = 0;
    unsigned id = 0;
    glm::vec2 pen{0.0f};
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    float width = 0.0f;
};

}  // namespace kestro::backends::text
