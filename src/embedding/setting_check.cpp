/*
 * Checks a host's settings before any is applied: CheckSettings looks each name up in the list of
 * known names, then BrokenRule picks the rule for that name and tests the value. It stops at the
 * first fault, and since the map is sorted, that is the first in name order.
 */
#include "kestro/embedding/setting_check.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "kestro/platform/engine/settings.h"

namespace kestro::embedding {
namespace {

namespace names = engine::setting;

bool Is(std::string_view name, std::initializer_list<const char*> among) {
    // With a string_view on one side, == compares the text and not the pointers.
    return std::any_of(among.begin(), among.end(), [&](const char* n) { return name == n; });
}

// Digits only, so signs, spaces and "1.5" fail. The limit of 19 keeps std::stoull from
// overflowing: 9999999999999999999 still fits in 64 bits. Leading zeros pass, so "007" counts as
// 7, while "000" fails unless zero is allowed.
bool WholeNumber(const std::string& value, bool zeroAllowed) {
    if (value.empty() || value.size() > 19 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return zeroAllowed || std::stoull(value) > 0;
}

// The rule the value breaks, or empty.
std::string BrokenRule(const std::string& name, const std::string& value) {
    if (Is(name, {names::kAllowPlainHttp, names::kIsAndroid}))
        return value == "true" || value == "false" ? "" : "must be \"true\" or \"false\"";
    if (name == names::kCaBundle) {
        // The error code keeps an unreadable path from throwing; it counts as no file.
        std::error_code ec;
        return std::filesystem::is_regular_file(value, ec) ? "" : "must name a PEM file that exists";
    }
    if (name == names::kHttpWarmConnections) return WholeNumber(value, true) ? "" : "must be a whole number";
    if (Is(name, {names::kMaxDocumentBytes, names::kMaxImageBytes, names::kMaxVideoBytes, names::kMaxDecodedBytes,
                  names::kMaxErrorBodyBytes, names::kMaxTransfersInFlight, names::kTrackingFoundFrames,
                  names::kTrackingLostFrames, names::kImageMaxSide, names::kPackageMaxBytes, names::kPackageMaxEntries,
                  names::kVideoMaxFrameSide, names::kMaxKeptVideoBytes}))
        return WholeNumber(value, false) ? "" : "must be a whole number from 1";
    // Known names without a rule above need only some text.
    return value.empty() ? "must not be empty" : "";
}

}  // namespace

std::string CheckSettings(const std::map<std::string, std::string>& settings) {
    for (const auto& [name, value] : settings) {
        if (std::find(std::begin(names::kAllNames), std::end(names::kAllNames), name) == std::end(names::kAllNames)) {
            std::string known;
            for (const char* n : names::kAllNames) known += std::string(known.empty() ? "" : ", ") + n;
            return "unknown setting \"" + name + "\" (the settings are: " + known + ")";
        }
        if (const std::string rule = BrokenRule(name, value); !rule.empty()) return "setting \"" + name + "\" " + rule;
    }
    return {};
}

}  // namespace kestro::embedding
