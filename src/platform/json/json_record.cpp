#include "platform/json/json_record.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace engine::json {

namespace {

// The parser's own explanation without its "[json.exception...] parse error at ...: " prefix.
std::string Explanation(const std::string& what) {
    if (const auto column = what.find("column "); column != std::string::npos) {
        if (const auto colon = what.find(": ", column); colon != std::string::npos) return what.substr(colon + 2);
    }
    const auto bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

std::optional<std::string> SyntaxError(std::string_view text, nlohmann::json& parsed) {
    try {
        parsed = nlohmann::json::parse(text);
        return std::nullopt;
    } catch (const nlohmann::json::parse_error& e) {
        // The byte the parser stopped at is one past the offending character.
        const std::size_t at = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        const auto before = text.substr(0, at);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const auto lineStart = before.rfind('\n');
        const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return "$: not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
               Explanation(e.what());
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double, for one.
        return "$: not valid JSON: " + Explanation(e.what());
    }
}

void LogTypeErrors(const MapResult& result) {
    for (const auto& error : result.typeErrors) engine::LogWarning(error + "; the field keeps its initial value");
}

}  // namespace engine::json
