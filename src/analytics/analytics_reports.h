#pragma once

#include <optional>
#include <string>
#include <string_view>

// The report sequences both analytics variants share: each writes its log lines, stops at the
// gate while reports are kept inside the module, and otherwise makes the host calls in order.
// A failed host call is logged and ends the report with false.
namespace kestro::AnalyticsReports {

struct Target {
    bool debug;
    const std::string& analyticsClass;
    const std::string& dispatcherClass;
};

// "true" or "false" in any letter case, surrounding white space ignored; nothing otherwise.
std::optional<bool> ParseDebugFlag(std::string_view text);

// The launch keys read when a component starts. On an "analyticsDebug" that is neither true
// nor false, logs the configuration error and leaves all three values as they were.
void ReadLaunchKeys(const char* debugWhenAbsent, bool& debug, std::string& analyticsClass,
                    std::string& dispatcherClass);

bool PageStart(const Target& target, const std::string& resourceMajor, const std::string& resourceMinor);
bool PageEnd(const Target& target, const std::string& key);
bool TrackCustom(const Target& target, const std::string& typeMajor, const std::string& typeMinor);
bool TrackCustomWithResource(const Target& target, const std::string& typeMajor, const std::string& typeMinor,
                             const std::string& resourceMajor, const std::string& resourceMinor);

}  // namespace kestro::AnalyticsReports
