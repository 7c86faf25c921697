/*
 * Runs a table of strings through JsonStringContents: quotes, backslashes and control characters
 * are escaped, while slashes, DEL and UTF-8 bytes pass unchanged.
 */
#include "kestro/net/json_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestro::test {

namespace {

TEST(JsonStringContentsTest, EscapesExactlyWhatJsonRequires) {
    // The string with a NUL needs its length of 7 spelled out, or construction would stop after
    // "nul".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a\\b", "a\\\\b"},
        {"line\nbreak\ttab\rret\bback\fform", "line\\nbreak\\ttab\\rret\\bback\\fform"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"\x1f\x01", "\\u001f\\u0001"},
        {"slash / and del \x7f", "slash / and del \x7f"},
        {"Zo\xC3\xAB \xF0\x9F\x8F\x92", "Zo\xC3\xAB \xF0\x9F\x8F\x92"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(JsonStringContents(in), out) << in;
}

}  // namespace

}  // namespace kestro::test
