/*
 * Converts text between UTF-8 and UTF-16 in native code and hands the JVM only UTF-16 units with
 * an explicit length. Reading copies a Java string's units into a buffer and encodes them; writing
 * decodes the UTF-8 and creates a string from the units.
 */
#include "kestro/backends/java/java_text.h"

#include "kestro/platform/engine/utf8.h"

namespace kestro::backends::java {
namespace {

std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t cp : engine::DecodeUtf8(text)) {
        // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D and lower ten bits 0x200 give the
        // pair D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The length test comes before the read of the next unit, so a high surrogate at the end
        // of the text falls to the replacement branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already part of cp and must not be visited again.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = engine::kReplacementCharacter;
        }
        // The value picks the byte count: U+20AC lies below 0x10000 and becomes E2 82 AC.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::string JavaText(JNIEnv* env, jstring text) {
    if (!text) return {};
    const jsize length = env->GetStringLength(text);
    // The region is copied into memory owned here, so there is no JVM buffer to release.
    std::u16string buffer(static_cast<std::size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(buffer.data()));
    return ToUtf8(buffer);
}

jstring NewJavaText(JNIEnv* env, const std::string& text) {
    const auto utf16 = ToUtf16(text);
    // The length is passed explicitly, so a NUL inside the text does not end it.
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}

}  // namespace kestro::backends::java
