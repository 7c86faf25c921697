/*
 * Checks how shaped text is broken into lines and how a text size is found for a box, using a real
 * font. The fixture loads the font before each test and skips the test when the font is missing.
 * Text goes through the shaper to BreakLines, and the glyph ids of each line are turned back into
 * letters, so results can be compared as strings. Widths are measured at size 1 from the same
 * font, and limits and boxes are built from them instead of from fixed numbers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kestro/backends/text/text_lines.h"
#include "kestro/backends/text/text_shaper.h"
#include "kestro/platform/engine/utf8.h"

namespace kestro::test {
namespace {

using namespace engine;
using backends::text::BreakLines;
using backends::text::FitLines;
using backends::text::FittedLines;
using backends::text::PlacedGlyph;
using backends::text::TextLine;
using backends::text::TextShaper;

// Lines told as text in drawing order, left to right: each glyph turned back into the letter
// that draws it alone (the test texts use letters whose glyphs do not change with context).
class TextLines : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
        ASSERT_TRUE(shaper.AddFace(std::move(bytes)));
    }

    // A maxWidth of 0 sets no limit, so only newlines in the text end a line.
    std::vector<std::u32string> Drawn(const std::string& text, float maxWidth) {
        std::vector<std::u32string> lines;
        for (const TextLine& line : BreakLines(shaper.Shape(text), maxWidth)) {
            std::u32string drawn;
            for (const PlacedGlyph& glyph : line.glyphs) drawn += LetterOf(glyph.id);
            lines.push_back(drawn);
        }
        return lines;
    }
    // Measures the first line only, so the text must hold no newline.
    float Width(const std::string& text) { return BreakLines(shaper.Shape(text), 0.0f).front().width; }

    char32_t LetterOf(unsigned glyph) {
        // Filled on first use, because glyph ids depend on the loaded font. A glyph that is not in
        // the list reads as '?', so a test that uses a new letter must add it here.
        if (letters.empty())
            for (const char* letter :
                 {" ", "a", "b", "c", "d", "e", "f", "g", "1", "2", "3", "\u05D0", "\u05D1", "\u05D2", "."})
                letters[shaper.Shape(letter).front().runs.front().glyphs.front().id] = DecodeUtf8(letter).front();
        const auto found = letters.find(glyph);
        return found == letters.end() ? U'?' : found->second;
    }

    TextShaper shaper;
    std::map<unsigned, char32_t> letters;
};

TEST_F(TextLines, MixedDirectionsAreDrawnInReadingOrder) {
    const struct {
        const char* name;
        std::string text;
        std::u32string drawn;
    } cases[] = {
        {"left to right", "abc def", U"abc def"},
        {"right to left", "\u05D0\u05D1\u05D2", U"\u05D2\u05D1\u05D0"},
        {"a number inside right to left", "\u05D0\u05D1 123", U"123 \u05D1\u05D0"},
        {"right to left inside left to right", "ab \u05D0\u05D1\u05D2 cd", U"ab \u05D2\u05D1\u05D0 cd"},
        {"a full stop ends a right-to-left sentence on its left", "\u05D0\u05D1.", U".\u05D1\u05D0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For alef, bet, space, 123 the digits are drawn first from the left but keep their own
        // order, since numbers run left to right inside right-to-left text.
        EXPECT_EQ(Drawn(c.text, 0.0f), std::vector<std::u32string>{c.drawn});
    }
}

TEST_F(TextLines, LinesBreakBetweenWordsAndInsideAWordOnlyWhenItAloneIsTooWide) {
    // The margin of 0.01 keeps rounding from breaking a line that fits exactly. The space at the
    // break belongs to neither expected line.
    const float twoWords = Width("abc abc") + 0.01f;
    EXPECT_EQ(Drawn("abc abc abc", twoWords), (std::vector<std::u32string>{U"abc abc", U"abc"}));
    // The first words of a right-to-left text fill its first line, read from the right.
    EXPECT_EQ(Drawn("\u05D0\u05D0 \u05D1\u05D1 \u05D2\u05D2", Width("\u05D0\u05D0 \u05D1\u05D1") + 0.01f),
              (std::vector<std::u32string>{U"\u05D1\u05D1 \u05D0\u05D0", U"\u05D2\u05D2"}));
    // Seven letters without a space, three to a line, give 3 + 3 + 1.
    const float threeLetters = Width("abc") + 0.01f;
    EXPECT_EQ(Drawn("abcdefg", threeLetters), (std::vector<std::u32string>{U"abc", U"def", U"g"}));
    // The empty paragraph between the two newlines keeps a line of its own.
    EXPECT_EQ(Drawn("ab\n\ncd", 0.0f), (std::vector<std::u32string>{U"ab", U"", U"cd"}));
}

TEST_F(TextLines, TheSizeShrinksUntilTheLinesFitTheBoxButNotBelowHalf) {
    const auto paragraphs = shaper.Shape("abc abc abc abc");
    // This is the width at size 1; at size 40 the text is 40 times as wide.
    const float width = Width("abc abc abc abc");
    const FittedLines roomy = FitLines(paragraphs, 40.0f, {width * 40.0f + 1.0f, 100.0f}, 1.2f);
    EXPECT_EQ(roomy.size, 40.0f);
    EXPECT_EQ(roomy.lines.size(), 1u);

    // Half as wide: two lines of two words, which fit a box two lines high.
    const FittedLines wrapped = FitLines(paragraphs, 40.0f, {width * 20.0f + 1.0f, 40.0f * 2.2f + 1.0f}, 1.2f);
    EXPECT_EQ(wrapped.size, 40.0f);
    EXPECT_EQ(wrapped.lines.size(), 2u);

    // One line high: smaller until it fits on one line again.
    const FittedLines shrunk = FitLines(paragraphs, 40.0f, {width * 30.0f, 40.0f}, 1.2f);
    // One line fits when width * size is at most width * 30, so at size 30, which is 0.75 of 40;
    // 0.76 leaves a little slack. Two lines cannot fit instead: even at size 20 they need 20 * 2.2
    // = 44, and the box is 40 high.
    EXPECT_LT(shrunk.size, 40.0f * 0.76f);
    EXPECT_GE(shrunk.size, 20.0f);
    EXPECT_EQ(shrunk.lines.size(), 1u);

    // No size from 20 to 40 fits a box 10 high, so the search has to stop at half the asked size.
    const FittedLines floor = FitLines(paragraphs, 40.0f, {10.0f, 10.0f}, 1.2f);
    EXPECT_GE(floor.size, 20.0f);
}

}  // namespace
}  // namespace kestro::test
