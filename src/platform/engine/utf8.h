#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestro::engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step through UTF-8 text.
struct Utf8CodePoint {
    char32_t value = kReplacementCharacter;
    std::size_t length = 1;  // bytes taken, at least one
    bool valid = false;      // false: the bytes were ill-formed and value is U+FFFD
};

// The code point that starts at `at` (which must be inside the text). Ill-formed input
// (overlong forms, encoded surrogates, values past U+10FFFF, bytes that cannot start or
// continue a sequence, a sequence cut short) gives U+FFFD for each maximal ill-formed part,
// the way the Unicode standard recommends substituting it.
Utf8CodePoint DecodeUtf8At(std::string_view text, std::size_t at);

// Every code point of the text, ill-formed parts as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace kestro::engine
