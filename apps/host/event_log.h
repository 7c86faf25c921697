#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestro::host {

// What happened during a run, in order: one JSON object per event with its time, frame and type.
class EventLog {
public:
    void Add(double t, long frame, const std::string& type, nlohmann::json fields);
    const std::vector<nlohmann::json>& entries() const { return entries_; }
    std::vector<nlohmann::json> OfType(const std::string& type) const;
    // The latest event of that type, to add detail to; null when there is none.
    nlohmann::json* LastOfType(const std::string& type);
    bool WriteJsonl(const std::filesystem::path& file, std::string* error) const;

private:
    std::vector<nlohmann::json> entries_;
};

}  // namespace kestro::host
