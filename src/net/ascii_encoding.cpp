#include "net/ascii_encoding.h"

#include <cstddef>

namespace kestro {

namespace {

struct Lead {
    int length;                // bytes in the sequence, 0 when the byte cannot start one
    unsigned char low, high;   // the range the second byte must fall in
};

Lead Classify(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string AsciiWithQuestionMarks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        out += '?';
        const Lead lead = Classify(b);
        ++i;
        for (int k = 1; k < lead.length && i < utf8.size(); ++k) {
            const auto next = static_cast<unsigned char>(utf8[i]);
            const unsigned char low = k == 1 ? lead.low : 0x80;
            const unsigned char high = k == 1 ? lead.high : 0xBF;
            if (next < low || next > high) break;
            ++i;
        }
    }
    return out;
}

}  // namespace kestro
