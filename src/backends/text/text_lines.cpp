/*
 * Turns shaped paragraphs into lines and looks for a size at which they fit a box. BreakParagraph
 * chooses ranges of code points by summed advances, and Place collects the glyphs of a range.
 * Reorder runs only once the range is known, because right-to-left order depends on what shares
 * the line. FitLines repeats the whole breaking at each smaller size, since the same box then
 * holds more line units.
 */
#include "kestro/backends/text/text_lines.h"

#include <algorithm>
#include <utility>

namespace kestro::backends::text {
namespace {

// Tries go 1, 0.92, 0.846 and so on down to 0.513 of the asked size, nine at most: a tenth would
// be 0.472, below the half.
constexpr float kShrinkStep = 0.92f;
constexpr float kSmallestShare = 0.5f;

struct Piece {
    int level = 0;
    std::vector<ShapedGlyph> glyphs;
};

// Reorders the pieces of a line: from the highest level down to the lowest odd one, every
// stretch of pieces at that level or above turns round. Each piece is already in drawing order.
void Reorder(std::vector<Piece>& pieces) {
    int highest = 0;
    int lowestOdd = 1 << 30;
    for (const Piece& piece : pieces) {
        highest = std::max(highest, piece.level);
        if (piece.level % 2) lowestOdd = std::min(lowestOdd, piece.level);
    }
    // Pieces A to E at levels 0, 1, 2, 1, 0: level 2 turns C alone, level 1 turns B C D into D C
    // B, giving A D C B E. Without an odd level the loop does not run.
    for (int level = highest; level >= lowestOdd; --level)
        for (auto it = pieces.begin(); it != pieces.end();) {
            if (it->level < level) {
                ++it;
                continue;
            }
            auto end = std::find_if(it, pieces.end(), [&](const Piece& p) { return p.level < level; });
            std::reverse(it, end);
            it = end;
        }
}

TextLine Place(const ShapedParagraph& paragraph, int begin, int end) {
    std::vector<Piece> pieces;
    for (const ShapedRun& run : paragraph.runs) {
        Piece piece{run.level, {}};
        for (const ShapedGlyph& glyph : run.glyphs)
            if (glyph.cluster >= begin && glyph.cluster < end) piece.glyphs.push_back(glyph);
        if (!piece.glyphs.empty()) pieces.push_back(std::move(piece));
    }
    Reorder(pieces);
    TextLine line;
    for (const Piece& piece : pieces)
        for (const ShapedGlyph& glyph : piece.glyphs) {
            line.glyphs.push_back({glyph.face, glyph.id, {line.width + glyph.offset.x, glyph.offset.y}});
            line.width += glyph.advance;
        }
    return line;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

void BreakParagraph(const ShapedParagraph& paragraph, float maxWidth, std::vector<TextLine>& lines) {
    const std::u32string& text = paragraph.text;
    const int length = static_cast<int>(text.size());
    // A cluster's advance counts at its first code point, so the rest of a ligature adds 0. The
    // extra slot takes clusters clamped to the length.
    std::vector<float> advance(length + 1, 0.0f);
    for (const ShapedRun& run : paragraph.runs)
        for (const ShapedGlyph& glyph : run.glyphs) advance[std::clamp(glyph.cluster, 0, length)] += glyph.advance;
    if (length == 0) lines.emplace_back();
    for (int start = 0; start < length;) {
        int end = start;
        int lastSpace = -1;
        float width = 0.0f;
        for (; end < length; ++end) {
            if (IsSpace(text[end])) lastSpace = end;
            else if (maxWidth > 0.0f && end > start && width + advance[end] > maxWidth) break;
            width += advance[end];
        }
        int next = end;
        // With a limit of 4 and advances of 1, "ab cd" stops at d, goes back to the space at 2,
        // and the next line starts at c.
        if (end < length && lastSpace > start) end = next = lastSpace;
        while (end > start && IsSpace(text[end - 1])) --end;
        lines.push_back(Place(paragraph, start, end));
        start = next;
        while (start < length && IsSpace(text[start])) ++start;
    }
}

}  // namespace

std::vector<TextLine> BreakLines(const std::vector<ShapedParagraph>& paragraphs, float maxWidth) {
    std::vector<TextLine> lines;
    for (const ShapedParagraph& paragraph : paragraphs) BreakParagraph(paragraph, maxWidth, lines);
    return lines;
}

FittedLines FitLines(const std::vector<ShapedParagraph>& paragraphs, float size, glm::vec2 box, float lineHeight) {
    FittedLines fitted;
    if (size <= 0.0f) return fitted;
    const float smallest = size * kSmallestShare;
    for (float s = size;; s *= kShrinkStep) {
        const bool last = s * kShrinkStep < smallest;
        fitted = {BreakLines(paragraphs, box.x / s), s};
        // The last line counts 1 unit, with no spacing after it: three lines at 1.2 take 3.4
        // units.
        const float height = (static_cast<float>(fitted.lines.size()) * lineHeight - (lineHeight - 1.0f)) * s;
        // A single letter wider than the box still gets a line, so the width has to be tested too.
        float widest = 0.0f;
        for (const TextLine& line : fitted.lines) widest = std::max(widest, line.width * s);
        if (last || ((box.y <= 0.0f || height <= box.y) && (box.x <= 0.0f || widest <= box.x))) return fitted;
    }
}

}  // namespace kestro::backends::text
