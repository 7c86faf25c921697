/*
 * Keeps named settings as text in one map, filled from a JSON file, the environment and direct
 * calls. These sources write to the same map, so the last write for a name wins; the environment
 * overrides the file only when it is loaded after it. Numbers are parsed from the text at each
 * request.
 */
#include "kestro/platform/engine/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kestro/platform/engine/log.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace kestro::engine {

Settings& Settings::Current() {
    static Settings settings;
    return settings;
}

bool Settings::LoadFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read settings file " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed JSON comes back as a discarded value.
    const auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (error) *error = "settings file " + file.string() + " is not a JSON object";
        return false;
    }
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        // A text is stored without its quotes; a number or boolean keeps its JSON spelling, so
        // true becomes the text "true".
        if (it->is_string()) values_[it.key()] = it->get<std::string>();
        else if (it->is_boolean() || it->is_number()) values_[it.key()] = it->dump();
        else {
            if (error) *error = "setting " + it.key() + " must be a text, a number or true/false";
            return false;
        }
    }
    return true;
}

void Settings::LoadEnvironment() {
    constexpr std::string_view prefix = "KESTRO_";
    for (char** env = environ; env && *env; ++env) {
        const std::string_view entry(*env);
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos || !entry.starts_with(prefix)) continue;
        // For KESTRO_CLIENT_ID=abc the '=' is at 16, so the 16 - 7 = 9 characters after the prefix
        // become client_id. The prefix holds no '=', so the subtraction cannot wrap.
        std::string name(entry.substr(prefix.size(), eq - prefix.size()));
        // tolower is undefined for negative values, which a plain char may hold, hence the cast.
        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Only the first '=' splits the entry, so a value may contain more of them.
        values_[name] = std::string(entry.substr(eq + 1));
    }
}

std::optional<std::string> Settings::Get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::GetOr(const std::string& name, const std::string& fallback) const {
    auto value = Get(name);
    return value ? *value : fallback;
}

void Settings::Set(const std::string& name, std::string value) { values_[name] = std::move(value); }

std::uint64_t Settings::GetWholeNumber(const std::string& name, std::uint64_t fallback, std::uint64_t most) const {
    const auto text = Get(name);
    if (!text) return fallback;
    std::uint64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value);
    // ptr must reach the end, or "12px" would pass as 12. from_chars also refuses leading spaces
    // and signs here and reports overflow in ec. With `most` at 100, "100" passes while "0" and
    // "101" give the fallback.
    if (ec == std::errc() && ptr == end && value >= 1 && value <= most) return value;
    LogWarning("Setting " + name + " must be a whole number from 1 to " + std::to_string(most) + ", not \"" + *text +
               "\"; using " + std::to_string(fallback) + ".");
    return fallback;
}

}  // namespace kestro::engine
