#include "kestro/net/ascii_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestro::test {

namespace {

TEST(AsciiWithQuestionMarksTest, OneQuestionMarkPerCodePointOutsideAscii) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ascii stays \x7f", "ascii stays \x7f"},
        {"Zo\xC3\xAB", "Zo?"},                  // two bytes
        {"\xE2\x82\xAC 5", "? 5"},              // three bytes
        {"goal \xF0\x9F\x8F\x92!", "goal ?!"},  // four bytes
        {"\xFF"
         "a",
         "?a"},  // not a lead byte
        {"\xE2\x82"
         "a",
         "?a"},                   // cut short: one maximal part
        {"\xC3\xC3\xAB", "??"},   // a lead byte cannot continue a sequence
        {"\xED\xA0\x80", "???"},  // encoded surrogate is ill-formed
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(AsciiWithQuestionMarks(in), out) << in;
}

}  // namespace

}  // namespace kestro::test
