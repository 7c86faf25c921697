#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "kestro/backends/text/shaped_text.h"

namespace kestro::backends::text {

// The paragraphs in lines no wider than `maxWidth` (line units; 0 or less: no limit): lines
// break between words, inside a word only when it alone is wider, and each line is put in
// drawing order (right-to-left stretches reversed as a reader expects).
std::vector<TextLine> BreakLines(const std::vector<ShapedParagraph>& paragraphs, float maxWidth);

struct FittedLines {
    std::vector<TextLine> lines;
    float size = 0.0f;  // pixels per line unit
};

// The lines at the largest size up to `size` whose block fits `box` (pixels), each line
// `lineHeight` line units apart; the size shrinks to half at most, so a text far too long for
// its box stays readable.
FittedLines FitLines(const std::vector<ShapedParagraph>& paragraphs, float size, glm::vec2 box, float lineHeight);

}  // namespace kestro::backends::text
