/*
 * Escapes text byte by byte, using the short escapes where JSON has them and a four-digit
 * hexadecimal escape for other control bytes.
 */
#include "kestro/net/json_string.h"

namespace kestro {

std::string JsonStringContents(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the control
        // test below.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

}  // namespace kestro
