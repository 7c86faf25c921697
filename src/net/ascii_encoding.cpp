/*
 * Writes one byte per decoded step, whatever the step's length in UTF-8, so the three bytes of
 * "né" come out as "n?".
 */
#include "kestro/net/ascii_encoding.h"

#include <cstddef>

#include "kestro/platform/engine/utf8.h"

namespace kestro {

std::string AsciiWithQuestionMarks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const engine::Utf8CodePoint step = engine::DecodeUtf8At(utf8, at);
        out += step.valid && step.value < 0x80 ? static_cast<char>(step.value) : '?';
        at += step.length;
    }
    return out;
}

}  // namespace kestro
