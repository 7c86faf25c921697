#pragma once

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kestro/platform/json/json_record.h"
#include "property.h"

namespace kestro::fuzz {

// Follows a mapping error's path ("$.portal.hotspots[2].u") through the parsed document; null
// when a step is not there. Field names never hold '.' or '[', so the path reads unambiguously.
inline const nlohmann::json* Follow(const nlohmann::json& document, std::string_view path) {
    if (!path.starts_with('$')) return nullptr;
    path.remove_prefix(1);
    const nlohmann::json* node = &document;
    while (!path.empty()) {
        if (path.front() == '.') {
            path.remove_prefix(1);
            const auto end = std::min(path.find_first_of(".["), path.size());
            if (!node->is_object()) return nullptr;
            const auto it = node->find(std::string(path.substr(0, end)));
            if (it == node->end()) return nullptr;
            node = &*it;
            path.remove_prefix(end);
        } else if (path.front() == '[') {
            const auto close = path.find(']');
            std::size_t index = 0;
            if (close == std::string_view::npos) return nullptr;
            const auto [end, error] = std::from_chars(path.data() + 1, path.data() + close, index);
            if (error != std::errc{} || end != path.data() + close) return nullptr;
            if (!node->is_array() || index >= node->size()) return nullptr;
            node = &(*node)[index];
            path.remove_prefix(close + 1);
        } else {
            return nullptr;
        }
    }
    return node;
}

// The message names the path of a value that is in the document, with that value's kind (or the
// value itself when out of range).
inline void CheckTypeError(const nlohmann::json& parsed, const std::string& error) {
    const auto expected = error.find(": expected ");
    Require(expected != std::string::npos, "the error has no path: " + error);
    const nlohmann::json* node = Follow(parsed, std::string_view(error).substr(0, expected));
    Require(node != nullptr, "the error's path is not in the document: " + error);
    // Only numbers are quoted: writing out a deeply nested value would exhaust the stack.
    const bool describes = error.ends_with(std::string(", got ") + platform::json::detail::KindName(*node)) ||
                           (node->is_number() && error.ends_with(", got " + node->dump()));
    Require(describes, "the error does not describe the value at its path: " + error);
}

// Maps text onto Record and checks the outcome: only text that is not a JSON object fails, and a
// failure leaves the record untouched; each value of the wrong type is reported at its path; a
// mapped record reads back unchanged from what it writes.
template <class Record>
void CheckMapping(std::string_view text) {
    const std::string initial = platform::json::ToJson(Record{});
    Record record{};
    const auto result = platform::json::FromJson(text, record);
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!result) {
        Require(platform::json::ToJson(record) == initial, "a failed mapping changed the record");
        if (parsed.is_discarded()) {
            Require(result.error.starts_with("$: not valid JSON"), "malformed text gave: " + result.error);
            return;
        }
        Require(!parsed.is_object(), "an object failed to map: " + result.error);
        return;
    }
    Require(parsed.is_object(), "a body that is not an object was mapped");
    Require(result.error.empty(), "a successful mapping carries an error: " + result.error);
    for (const auto& error : result.typeErrors) CheckTypeError(parsed, error);
    const std::string written = platform::json::ToJson(record);
    Record again{};
    const auto reread = platform::json::FromJson(written, again);
    Require(static_cast<bool>(reread) && reread.typeErrors.empty(), "a written record does not map back cleanly");
    Require(platform::json::ToJson(again) == written, "a written record maps back to a different one");
}

}  // namespace kestro::fuzz
