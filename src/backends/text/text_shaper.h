#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/backends/text/shaped_text.h"

namespace kestro::backends::text {

// The vertical measures of a face in line units.
struct FaceMetrics {
    float ascent = 0.0f;
    float lineGap = 0.0f;
    float lineUnits = 1.0f;  // font units per line unit
};

// A glyph's ink box in line units, y up from the baseline.
struct GlyphBox {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

// Turns UTF-8 texts into shaped glyphs: the bidirectional algorithm orders the text, each
// stretch is shaped (joined letters, ligatures, marks) with the first face that has its
// letters, and a letter no face has becomes U+FFFD.
class TextShaper {
public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // Adds a face after those already held; its index is the count before. False when the
    // bytes are not a font.
    bool AddFace(std::vector<std::uint8_t> bytes);
    int faceCount() const;
    const FaceMetrics& metrics(int face) const;
    const std::vector<std::uint8_t>& bytes(int face) const;

    std::vector<ShapedParagraph> Shape(const std::string& utf8) const;

    // Faces whose glyphs are pictures (colour emoji): the PNG of a glyph, empty when it has none.
    bool HasPictures(int face) const;
    std::vector<std::uint8_t> Picture(int face, unsigned glyph) const;
    GlyphBox Box(int face, unsigned glyph) const;

private:
    struct Face;
    int FaceFor(char32_t codepoint, char32_t next, int previous) const;
    void ShapeRun(ShapedParagraph& paragraph, int begin, int end, int level, int face) const;

    std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace kestro::backends::text
