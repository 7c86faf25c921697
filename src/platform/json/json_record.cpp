/*
 * Produces the diagnostics for reading JSON documents: syntax errors with their position, the
 * known key closest to a misspelt one, and a capped log of mistyped values. These entry points do
 * not call each other and share no state. Key matching rests on an edit distance that ignores
 * letter case.
 */
#include "kestro/platform/json/json_record.h"

#include <algorithm>
#include <cctype>

#include "kestro/platform/engine/log.h"

namespace kestro::platform::json {

namespace {

// The parser's own explanation without its "[json.exception...] parse error at ...: " prefix.
std::string Explanation(const std::string& what) {
    // Searching for the colon only after "column " skips any earlier one; messages without a
    // position fall through to cutting after "] ".
    if (const auto column = what.find("column "); column != std::string::npos) {
        if (const auto colon = what.find(": ", column); colon != std::string::npos) return what.substr(colon + 2);
    }
    const auto bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// Edits (insert, delete, change, swap of neighbours) from a to b, ignoring letter case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    // d[i][j] is the cost of turning the first i characters of a into the first j of b; row and
    // column 0 are pure inserts and deletes.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // A swap of neighbours costs one edit instead of two changes: "hte" to "the" is 1.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string ClosestKey(std::string_view key, const std::vector<std::string>& known) {
    // Keys are short; a long foreign key is not compared letter by letter.
    constexpr std::size_t kLongest = 64;
    if (key.size() > kLongest) return "";
    std::string best;
    // One more than the largest distance accepted: a 9-letter key allows 3 edits, a 2-letter key
    // 1. With no candidate that close, the result is "".
    std::size_t bestDistance = std::max<std::size_t>(1, key.size() / 3) + 1;
    for (const auto& candidate : known) {
        if (candidate.size() > kLongest) continue;
        const std::size_t distance = EditDistance(key, candidate);
        // Strictly less, so the earliest of equally close candidates wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

std::optional<std::string> SyntaxError(std::string_view text, nlohmann::json& parsed) {
    try {
        // A failed parse throws before the assignment, so parsed then keeps its former value.
        parsed = nlohmann::json::parse(text);
        return std::nullopt;
    } catch (const nlohmann::json::parse_error& e) {
        // The byte the parser stopped at is one past the offending character.
        const std::size_t at = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        const auto before = text.substr(0, at);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const auto lineStart = before.rfind('\n');
        // Counted in bytes from 1: with "x" offending in "{\n  x", at is 4 and the line starts at
        // 2, giving column 3.
        const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return "$: not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
               Explanation(e.what());
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double, for one.
        return "$: not valid JSON: " + Explanation(e.what());
    }
}

void LogTypeErrors(const MapResult& result) {
    const std::size_t logged = std::min(result.typeErrors.size(), kLoggedTypeErrors);
    for (std::size_t i = 0; i < logged; ++i)
        engine::LogWarning(result.typeErrors[i] + "; the field keeps its initial value");
    if (result.typeErrors.size() > logged)
        engine::LogWarning(std::to_string(result.typeErrors.size() - logged) +
                           " more values of the wrong type keep their fields' initial values");
}

}  // namespace kestro::platform::json
