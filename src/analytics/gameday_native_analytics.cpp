/*
 * Feeds the hunt scene's reports into the shared sequences, holding the debug flag and class names
 * they need. Awake publishes the instance and Start applies the launch keys; until Start has run,
 * debug_ is true and reports stay inside the module.
 */
#include "kestro/analytics/gameday_native_analytics.h"

#include "kestro/analytics/analytics_reports.h"
#include "kestro/shell/deployment_defaults.h"

namespace kestro::GamedayProgram {

NativeAnalytics::NativeAnalytics()
    : AndroidNativeAnalyticsPackageName(DeploymentDefaults::ProgramAnalyticsClass()),
      KestroDispatcherClass(DeploymentDefaults::ProgramDispatcherClass()) {}

void NativeAnalytics::Awake() {
    if (!Instance) Instance = this;
}

void NativeAnalytics::Start() {
    // An absent key reads as "false" and opens the gate, while an unreadable one such as "maybe"
    // leaves debug_ at true and keeps it closed.
    AnalyticsReports::ReadLaunchKeys("false", debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass);
}

std::string NativeAnalytics::PageStart(const std::string& resourceMajor, const std::string& resourceMinor) {
    AnalyticsReports::PageStart({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass}, resourceMajor,
                                resourceMinor);
    // The text is empty whatever happened; a failed report shows only in the log.
    return "";
}

bool NativeAnalytics::PageEnd(const std::string& key) {
    return AnalyticsReports::PageEnd({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass}, key);
}

bool NativeAnalytics::TrackCustom(const std::string& typeMajor, const std::string& typeMinor) {
    return AnalyticsReports::TrackCustom({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass}, typeMajor,
                                         typeMinor);
}

bool NativeAnalytics::TrackCustomWithResource(const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
    return true;
}

}  // namespace kestro::GamedayProgram
