#include "host/preview_report.h"

#include <variant>
#include <vector>

#include "host/validate.h"
#include "kestro/platform/storage/files.h"

namespace kestro::host {
namespace {

constexpr std::string_view kServer = "${server}/";

struct Document {
    std::string address;
    std::string kind;
};

std::vector<Document> ServedDocuments(const Scenario& scenario) {
    std::vector<Document> out;
    const auto key = scenario.launchKeys.find("kestro_config");
    const auto scene = scenario.launchKeys.find("scene_id");
    if (key == scenario.launchKeys.end() || scene == scenario.launchKeys.end()) return out;
    const auto* address = std::get_if<std::string>(&key->second);
    const auto* index = std::get_if<int>(&scene->second);
    if (!address || !index || (*index != 1 && *index != 2)) return out;
    out.push_back({*address, *index == 1 ? "portal" : "program"});
    if (*index != 2 || !address->starts_with(kServer)) return out;
    const auto file = platform::ResolveInside(scenario.content, std::string_view(*address).substr(kServer.size()));
    const auto text = file ? platform::ReadTextFile(*file) : std::nullopt;
    const auto program = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!program.is_object() || !program.contains("endpoints") || !program["endpoints"].is_object()) return out;
    static const std::pair<const char*, const char*> feeds[] = {{"markerServer", "markers"},
                                                                {"onboardingServer", "onboarding"},
                                                                {"checkpointsServer", "checkpoints"},
                                                                {"ssoProfile", "profile"}};
    for (const auto& [endpoint, kind] : feeds) {
        const auto& value = program["endpoints"].value(endpoint, nlohmann::json());
        if (value.is_string()) out.push_back({value.get<std::string>(), kind});
    }
    return out;
}

// Has the same fields as an entry from Validate, so the reader of the report needs no special
// case.
nlohmann::json Problem(const Document& document, const std::string& message) {
    return {{"address", document.address},
            {"kind", document.kind},
            {"accepted", false},
            {"findings", {{{"level", "error"}, {"path", "$"}, {"message", message}}}}};
}

nlohmann::json Validate(const Document& document, const std::string& text, const std::filesystem::path& content,
                        const std::filesystem::path& folder, MarkerRatings& ratings) {
    nlohmann::json entry = {
        {"address", document.address}, {"kind", document.kind}, {"findings", nlohmann::json::array()}};
    bool accepted = true;
    ValidateOptions options;
    options.contentDir = content;
    options.documentDir = folder;
    options.ratings = &ratings;
    for (const auto& finding : ValidateText(text, document.kind, nullptr, options)) {
        accepted = accepted && !finding.error;
        const std::string level = finding.error ? "error" : finding.info ? "info" : "warning";
        entry["findings"].push_back({{"level", level}, {"path", finding.path}, {"message", finding.message}});
    }
    entry["accepted"] = accepted;
    return entry;
}

// Reports kept for documents seen; more than this and the oldest content is forgotten.
constexpr std::size_t kKeptReports = 64;

}  // namespace

nlohmann::json ValidationReports::Report(const Scenario& scenario, const std::string& contentStamp) {
    nlohmann::json report = nlohmann::json::array();
    for (const auto& document : ServedDocuments(scenario)) {
        if (!document.address.starts_with(kServer)) {
            report.push_back(Problem(document, "not served from the content folder"));
            continue;
        }
        const auto file = platform::ResolveInside(scenario.content,
                                                  std::string_view(document.address).substr(kServer.size()));
        std::string error;
        const auto text = file ? platform::ReadTextFile(*file, &error) : std::nullopt;
        if (!text) {
            report.push_back(Problem(document, file ? error : "outside the content folder"));
            continue;
        }
        // Marker ratings read the pictures too, so they hold only while nothing in the content changes.
        const std::string key = document.kind + "\n" + document.address + "\n" + *text +
                                (document.kind == "markers" ? "\n" + contentStamp : "");
        auto done = done_.find(key);
        if (done == done_.end()) {
            if (done_.size() >= kKeptReports) done_.clear();
            done = done_.emplace(key, Validate(document, *text, scenario.content, file->parent_path(), ratings_)).first;
        }
        report.push_back(done->second);
    }
    return report;
}

}  // namespace kestro::host
