/*
 * Turns text such as "0.5, 1e-1,-2" into a vector, or into no value plus a logged error.
 * GetVector3FromString cuts the text at its commas from left to right, and ParseNumber trims,
 * filters and converts each part. The first bad part ends the read, and no state is kept between
 * calls.
 */
#include "kestro/portal/document/ombrix_utility.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "kestro/platform/engine/log.h"

namespace kestro {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A plain decimal number; from_chars alone would also take "inf", "nan" and reject a "+" sign.
std::optional<float> ParseNumber(std::string_view part) {
    part = Trim(part);
    // from_chars takes a leading minus but no plus, so one plus is dropped. The character after it
    // is checked first, or "+-5" would pass as -5.
    if (part.size() > 1 && part.front() == '+' && part[1] != '-' && part[1] != '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        if (!allowed) return std::nullopt;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The end check refuses a part that is only partly a number: for "1.5-2" from_chars stops
    // after 1.5 without an error.
    if (error != std::errc{} || end != part.data() + part.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<glm::vec3> OmbrixUtility::GetVector3FromString(std::string_view vector) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    std::string_view rest = vector;
    for (int i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        const bool last = comma == std::string_view::npos;
        if (last && i < 2) {
            engine::LogError("Vector text \"" + std::string(vector) + "\" needs three comma-separated numbers");
            return std::nullopt;
        }
        // The third part also ends at a comma if there is one, so "1,2,3," gives the same vector
        // as "1,2,3".
        const auto part = last ? rest : rest.substr(0, comma);
        const auto value = ParseNumber(part);
        if (!value) {
            engine::LogError("Vector text \"" + std::string(vector) + "\" has a part that is not a number: \"" +
                             std::string(part) + "\"");
            return std::nullopt;
        }
        xyz[i] = *value;
        if (!last) rest.remove_prefix(comma + 1);
    }
    return glm::vec3(xyz[0], xyz[1], xyz[2]);
}

}  // namespace kestro
