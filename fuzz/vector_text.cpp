// Vector texts of the portal document ("0.5, 1e-1,-2"), read against the C library's strtof.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/platform/engine/log.h"
#include "kestro/portal/document/ombrix_utility.h"
#include "kestro/portal/vector_text.h"
#include "property.h"

namespace kestro {

namespace {

// Reads the first three comma-separated parts with a small reference reader and compares them with
// the results of the two library readers. Three numbers must be accepted with identical values, a
// part that is not a number must cause a refusal, and a range error alone leaves either outcome
// open. The log is checked alongside: the first reader reports a refusal once and stays silent on
// success.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Filters characters, not shapes: "1e" and "1-2" pass here and fail later, because strtof stops
// before their end.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

struct Reading {
    enum Kind { Number, RangeError, NotNumber } kind;
    float value;
};

// One part as a plain decimal, read by strtof. Texts strtof reads but the parser must not
// (hex, "inf", "nan", a sign twice) are not numbers; underflow is a range error either side
// may treat its own way.
Reading Reference(std::string_view part) {
    while (!part.empty() && IsSpace(part.front())) part.remove_prefix(1);
    while (!part.empty() && IsSpace(part.back())) part.remove_suffix(1);
    // One leading plus is dropped, so "+1" reads as "1"; "++1", "+-1" and a lone "+" keep theirs
    // and are turned away by the next test.
    if (part.size() > 1 && part[0] == '+' && part[1] != '+' && part[1] != '-') part.remove_prefix(1);
    if (part.empty() || part[0] == '+') return {Reading::NotNumber, 0.0f};
    for (char c : part) {
        if (!IsNumberChar(c)) return {Reading::NotNumber, 0.0f};
    }
    // strtof needs a terminating NUL, which a view into the middle of the text does not have.
    const std::string text(part);
    char* end = nullptr;
    // strtof never clears errno, so an ERANGE left by an earlier part would be taken for this
    // one's.
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    // Overflow ends here too: "1e50" gives infinity and counts as not a number, so the ERANGE test
    // below is left with underflow such as "1e-50".
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return {Reading::NotNumber, 0.0f};
    if (errno == ERANGE) return {Reading::RangeError, value};
    return {Reading::Number, value};
}

// Empty parts are kept: "1,,2" gives three and "" gives one. The views point into the caller's
// text, which must outlive them.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// Since 0 == -0 holds, the sign is compared as well, so "-0" must read as negative zero.
bool SameFloat(float a, float b) { return a == b && std::signbit(a) == std::signbit(b); }

}  // namespace

}  // namespace kestro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parts = SplitCommas(text);
    Reading expected[3] = {{Reading::NotNumber, 0.0f}, {Reading::NotNumber, 0.0f}, {Reading::NotNumber, 0.0f}};
    // With fewer than three parts all entries stay NotNumber, which demands a refusal; parts after
    // the third are ignored.
    if (parts.size() >= 3) {
        for (int i = 0; i < 3; ++i) expected[i] = Reference(parts[i]);
    }
    bool readable = true;
    for (const auto& e : expected) readable = readable && e.kind == Reading::Number;

    engine::LogCapture log;
    const auto value = OmbrixUtility::GetVector3FromString(text);
    if (!value) {
        fuzz::Require(!readable, "a readable vector text was refused: " + text);
        fuzz::Require(log.Lines().size() == 1 && log.Lines()[0].level == engine::LogLevel::Error &&
                          log.Lines()[0].text.find("\"" + text + "\"") != std::string::npos,
                      "a refused text is not logged once as an error naming it");
    } else {
        fuzz::Require(log.Lines().empty(), "a readable text logged a line");
        for (int i = 0; i < 3; ++i) {
            fuzz::Require(std::isfinite((*value)[i]), "a vector part is not finite: " + text);
            fuzz::Require(expected[i].kind != Reading::NotNumber, "a part that is not a number was read: " + text);
            if (expected[i].kind == Reading::Number) {
                fuzz::Require(SameFloat((*value)[i], expected[i].value), "a part reads wrong: " + text);
            }
        }
    }

    // Drops the first reader's lines, so the last check sees only what ReadVectorText logs.
    log.Clear();
    const auto scene = Portal::ReadVectorText(text, "key");
    fuzz::Require(scene.has_value() == value.has_value() && (!scene || *scene == *value),
                  "the scene reads a vector text differently");
    fuzz::Require(scene || log.Contains("key is not applied; the scene's value stays"), "no warning naming the key");
    return 0;
}
