#include "kestro/platform/engine/utf8.h"

namespace kestro::engine {
namespace {

struct Lead {
    std::size_t length;       // bytes in the sequence, 0 when the byte cannot start one
    unsigned char low, high;  // the range the second byte must fall in
    char32_t bits;            // the lead byte's share of the code point
};

// The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
Lead Classify(unsigned char b) {
    if (b < 0x80) return {1, 0, 0, b};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF, b & 0x1Fu};
    if (b == 0xE0) return {3, 0xA0, 0xBF, b & 0x0Fu};
    if (b == 0xED) return {3, 0x80, 0x9F, b & 0x0Fu};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF, b & 0x0Fu};
    if (b == 0xF0) return {4, 0x90, 0xBF, b & 0x07u};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF, b & 0x07u};
    if (b == 0xF4) return {4, 0x80, 0x8F, b & 0x07u};
    return {0, 0, 0, 0};
}

}  // namespace

Utf8CodePoint DecodeUtf8At(std::string_view text, std::size_t at) {
    const Lead lead = Classify(static_cast<unsigned char>(text[at]));
    if (lead.length == 0) return {};
    char32_t value = lead.bits;
    std::size_t taken = 1;
    for (; taken < lead.length; ++taken) {
        if (at + taken >= text.size()) return {kReplacementCharacter, taken, false};
        const auto next = static_cast<unsigned char>(text[at + taken]);
        const unsigned char low = taken == 1 ? lead.low : 0x80;
        const unsigned char high = taken == 1 ? lead.high : 0xBF;
        if (next < low || next > high) return {kReplacementCharacter, taken, false};
        value = (value << 6) | (next & 0x3Fu);
    }
    return {value, taken, true};
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8CodePoint step = DecodeUtf8At(text, at);
        out.push_back(step.value);
        at += step.length;
    }
    return out;
}

}  // namespace kestro::engine
