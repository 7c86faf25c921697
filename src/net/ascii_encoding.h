#pragma once

#include <string>
#include <string_view>

namespace kestro {

// UTF-8 text as 7-bit ASCII, one byte per code point: every code point outside ASCII becomes
// '?' (0x3F). A malformed sequence counts as one code point per maximal ill-formed part, the
// way a UTF-8 decoder substitutes it.
std::string AsciiWithQuestionMarks(std::string_view utf8);

}  // namespace kestro
