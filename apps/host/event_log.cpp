/*
 * Keeps events as JSON objects in the order they were added, for searching by type and for writing
 * out one per line.
 */
#include "host/event_log.h"

#include <cmath>

#include "kestro/platform/storage/files.h"

namespace kestro::host {

void EventLog::Add(double t, long frame, const std::string& type, nlohmann::json fields) {
    nlohmann::json entry = nlohmann::json::object();
    // Rounded to milliseconds: 1.23456 is stored as 1.235.
    entry["t"] = std::round(t * 1000.0) / 1000.0;
    entry["frame"] = frame;
    entry["type"] = type;
    // Copied last, so a field called "t", "frame" or "type" replaces the value set above.
    for (auto it = fields.begin(); it != fields.end(); ++it) entry[it.key()] = *it;
    entries_.push_back(std::move(entry));
}

nlohmann::json* EventLog::LastOfType(const std::string& type) {
    // The pointer leads into entries_, so use it before the next Add, which may move the elements.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if ((*it)["type"] == type) return &*it;
    return nullptr;
}

std::vector<nlohmann::json> EventLog::OfType(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : entries_)
        if (e["type"] == type) out.push_back(e);
    return out;
}

bool EventLog::WriteJsonl(const std::filesystem::path& file, std::string* error) const {
    std::string text;
    for (const auto& e : entries_) {
        // Invalid UTF-8 is replaced; the default handler would throw and lose the whole log.
        text += e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
    }
    return platform::WriteTextFileAtomic(file, text, error);
}

}  // namespace kestro::host
