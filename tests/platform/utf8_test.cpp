/*
 * Checks UTF-8 decoding, for whole strings and for a single step at an offset, with the focus on
 * how many replacement characters ill-formed input yields.
 */
#include "kestro/platform/engine/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kestro::test {

namespace {

using engine::DecodeUtf8;

constexpr char32_t R = engine::kReplacementCharacter;

TEST(Utf8Test, WellFormedTextDecodesAndEachIllFormedPartIsOneReplacement) {
    // Bytes that could still begin a character are replaced together: E2 82 before "a" gives one
    // R. A byte that cannot follow is replaced by itself: after E0 only A0 to BF may come, so E0
    // 80 AF gives three.
    const struct {
        const char* name;
        std::string in;
        std::u32string out;
    } cases[] = {
        {"ascii", "a\x7f", U"a\x7f"},
        {"every length", "\xC3\xAB\xE2\x82\xAC\xF0\x9F\x8F\x92", U"\u00EB\u20AC\U0001F3D2"},
        {"the ends of the range", std::string("\0", 1) + "\xF4\x8F\xBF\xBF", std::u32string(U"\0", 1) + U"\U0010FFFF"},
        {"not a lead byte",
         "\xFF"
         "a\x80",
         {R, U'a', R}},
        {"overlong two bytes", "\xC0\x80\xC1\xBF", {R, R, R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", {R, R, R, R, R, R}},
        {"cut short before a byte",
         "\xE2\x82"
         "a",
         {R, U'a'}},
        {"cut short at the end", "a\xF0\x9F\x8F", {U'a', R}},
        {"a lead byte cannot continue", "\xC3\xC3\xAB", {R, U'\u00EB'}},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
}

TEST(Utf8Test, EachStepSaysHowManyBytesItTookAndWhetherTheyWereWellFormed) {
    // The length stops before the "a", so a caller that advances by it loses no good text. The
    // literal is split because the hex escape would otherwise swallow the "a" as a digit.
    const auto cut = engine::DecodeUtf8At(
        "\xF0\x9F"
        "a",
        0);
    EXPECT_EQ(cut.length, 2u);
    EXPECT_FALSE(cut.valid);
    const auto whole = engine::DecodeUtf8At("a\xF0\x9F\x8F\x92", 1);
    EXPECT_EQ(whole.length, 4u);
    EXPECT_TRUE(whole.valid);
    EXPECT_EQ(whole.value, U'\U0001F3D2');
}

}  // namespace

}  // namespace kestro::test
