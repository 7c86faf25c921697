/*
 * Binds the shared report sequences to one component's debug flag and class names, and offers the
 * quit call that hands control back to the host. The constructor sets built-in class names, Awake
 * publishes the instance and Start lets the launch keys replace the settings.
 * QuitThroughHostDispatcher reads the dispatcher name from that published instance.
 */
#include "kestro/analytics/native_analytics.h"

#include "kestro/analytics/analytics_reports.h"
#include "kestro/platform/engine/log.h"
#include "kestro/shell/deployment_defaults.h"
#include "kestro/shell/host_interface.h"

namespace kestro {

NativeAnalytics::NativeAnalytics()
    : AndroidNativeAnalyticsPackageName(DeploymentDefaults::AnalyticsClass()),
      KestroDispatcherClass(DeploymentDefaults::DispatcherClass()) {}

void NativeAnalytics::Awake() {
    // The first component to wake is kept; a later one does not replace it while Instance is set.
    if (!Instance) Instance = this;
}

void NativeAnalytics::Start() {
    // An absent key reads as "true", so reports stay inside the module. An unreadable value leaves
    // debug_ as it was, which is false for a new component.
    AnalyticsReports::ReadLaunchKeys("true", debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass);
}

std::string NativeAnalytics::PageStart(const std::string& resourceMajor, const std::string& resourceMinor) {
    AnalyticsReports::PageStart({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass}, resourceMajor,
                                resourceMinor);
    return "";
}

bool NativeAnalytics::PageEnd(const std::string& key) {
    return AnalyticsReports::PageEnd({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass}, key);
}

bool NativeAnalytics::TrackCustom(const std::string& typeMajor, const std::string& typeMinor) {
    return AnalyticsReports::TrackCustom({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass}, typeMajor,
                                         typeMinor);
}

bool NativeAnalytics::TrackCustomWithResource(const std::string& typeMajor, const std::string& typeMinor,
                                              const std::string& resourceMajor, const std::string& resourceMinor) {
    return AnalyticsReports::TrackCustomWithResource({debug_, AndroidNativeAnalyticsPackageName, KestroDispatcherClass},
                                                     typeMajor, typeMinor, resourceMajor, resourceMinor);
}

// The debug flag is not consulted, so quitting reaches the host even while reports are withheld.
bool QuitThroughHostDispatcher() {
    if (!NativeAnalytics::Instance) {
        engine::LogError("[NativeAnalytics] Cannot hand control back to the host: the scene has no NativeAnalytics");
        return false;
    }
    const auto result = HostInterface::QuitKestroActivity(NativeAnalytics::Instance->KestroDispatcherClass);
    if (!result) {
        engine::LogError("[NativeAnalytics] quitKestroActivity failed: " + result.error);
        return false;
    }
    return true;
}

}  // namespace kestro
