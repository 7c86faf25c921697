/*
 * Carries out the analytics reports as sequences of Java calls made through HostInterface, and
 * reads the launch keys that configure them. A report logs its opening line, asks ReachesHost
 * whether it may leave the module, fetches the current activity, obtains an intent and has the
 * host start it. Succeeded links the steps, so the first failing call is logged and ends the
 * report. Nothing is stored here: the flag and class names arrive with each Target.
 */
#include "kestro/analytics/analytics_reports.h"

#include <algorithm>
#include <cctype>

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/shell/host_interface.h"
#include "kestro/shell/launch_keys.h"

namespace kestro::AnalyticsReports {
namespace {

constexpr const char* kGettingIntent = "[NativeAnalytics] Getting Intent";
constexpr const char* kStartingService = "[NativeAnalytics] Staring Service";

// A false here makes the report return true, so callers cannot tell a withheld report from one the
// host accepted. HasCurrent is asked before engine::Platform(), so without a current engine the
// pointer stays null and the answer is false.
bool ReachesHost(const Target& target) {
    if (target.debug) return false;
    const auto* app = engine::Engine::HasCurrent() ? engine::Platform().application : nullptr;
    return app && app->isAndroid();
}

// Logs a failed step; true when the call went through.
bool Succeeded(const platform::JavaResult& result, std::string_view step) {
    if (result) return true;
    engine::LogError("[NativeAnalytics] " + std::string(step) + " failed: " + result.error);
    return false;
}

// The instance is dropped on return; only whether it could be made counts, and a failure ends the
// report before an intent is requested.
bool NewUnusedInstance(const std::string& className) {
    return Succeeded(HostInterface::NewInstance(className), "new " + className);
}

// Writes activity only on success, by moving it out of the result, so callers must check the
// return value before using it.
bool CurrentActivity(platform::JavaValue& activity) {
    auto result = HostInterface::CurrentActivity();
    if (!Succeeded(result, "currentActivity")) return false;
    activity = std::move(result.value);
    return true;
}

bool StartThroughNewInstance(const std::string& className, const platform::JavaValue& intent) {
    auto instance = HostInterface::NewInstance(className);
    if (!Succeeded(instance, "new " + className)) return false;
    return Succeeded(HostInterface::StartIntent(instance.value, intent), "startIntent");
}

std::string_view Trim(std::string_view text) {
    // std::isspace is undefined for negative values other than EOF, which a plain char above 127
    // can become; the unsigned parameter prevents that.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so "tru" does not match "true" and neither
    // range is read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

// " True " is trimmed to "True" and gives true; "1", "yes" or an empty text gives nullopt, which
// is distinct from a parsed false.
std::optional<bool> ParseDebugFlag(std::string_view text) {
    text = Trim(text);
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

void ReadLaunchKeys(const char* debugWhenAbsent, bool& debug, std::string& analyticsClass,
                    std::string& dispatcherClass) {
    const std::string text = LaunchKeys::Text(LaunchKeys::kAnalyticsDebug, debugWhenAbsent);
    const auto parsed = ParseDebugFlag(text);
    if (!parsed) {
        engine::LogError("[NativeAnalytics] \"analyticsDebug\" holds \"" + text +
                         "\"; store true or false. Keeping the built-in analytics settings.");
        // Leaving before the first assignment keeps the three values consistent: class names from
        // the launch keys are not taken up beside a rejected flag.
        return;
    }
    debug = *parsed;
    analyticsClass = LaunchKeys::Text(LaunchKeys::kAnalyticsPackage, analyticsClass);
    dispatcherClass = LaunchKeys::Text(LaunchKeys::kDispatcherPackage, dispatcherClass);
}

bool PageStart(const Target& target, const std::string& resourceMajor, const std::string& resourceMinor) {
    // Logged ahead of the gate, so a withheld report still shows in the log.
    engine::Log("[NativeAnalytics] Calling qvAnalyticsStartPageView");
    if (!ReachesHost(target)) return true;
    platform::JavaValue activity;
    if (!CurrentActivity(activity)) return false;
    auto intent = HostInterface::GetIntentForStartPageView(target.analyticsClass, activity, resourceMajor,
                                                           resourceMinor);
    if (!Succeeded(intent, "getIntentForStartPageView")) return false;
    return StartThroughNewInstance(target.dispatcherClass, intent.value);
}

// The key appears in the log line only; the intent is requested without it.
bool PageEnd(const Target& target, const std::string& key) {
    engine::Log("[NativeAnalytics] Calling qvAnalyticaEndPageView: " + key);
    if (!ReachesHost(target)) return true;
    if (!NewUnusedInstance(target.analyticsClass)) return false;
    engine::Log(kGettingIntent);
    platform::JavaValue activity;
    if (!CurrentActivity(activity)) return false;
    auto intent = HostInterface::GetIntentForEndPageView(target.analyticsClass, activity);
    if (!Succeeded(intent, "getIntentForEndPageView")) return false;
    engine::Log(kStartingService);
    return StartThroughNewInstance(target.dispatcherClass, intent.value);
}

bool TrackCustom(const Target& target, const std::string& typeMajor, const std::string& typeMinor) {
    engine::Log("[NativeAnalytics] Calling qvAnalyticsTrackCustom");
    if (!ReachesHost(target)) return true;
    if (!NewUnusedInstance(target.analyticsClass)) return false;
    engine::Log(kGettingIntent);
    platform::JavaValue activity;
    if (!CurrentActivity(activity)) return false;
    auto intent = HostInterface::GetIntentForStartPageView(target.analyticsClass, activity, typeMajor, typeMinor);
    if (!Succeeded(intent, "getIntentForStartPageView")) return false;
    engine::Log(kStartingService);
    // Started from the activity itself, so this report does not use the dispatcher class.
    return Succeeded(HostInterface::StartService(activity, intent.value), "startService");
}

// All four texts have the same type, so the compiler cannot catch a swap: the type pair comes
// before the resource pair, major before minor.
bool TrackCustomWithResource(const Target& target, const std::string& typeMajor, const std::string& typeMinor,
                             const std::string& resourceMajor, const std::string& resourceMinor) {
    engine::Log("[NativeAnalytics] Calling qvAnalyticsTrackCustomWithResource: " + typeMajor + ", " + typeMinor + ", " +
                resourceMajor + ", " + resourceMinor);
    if (!ReachesHost(target)) return true;
    if (!NewUnusedInstance(target.analyticsClass)) return false;
    engine::Log(kGettingIntent);
    platform::JavaValue activity;
    if (!CurrentActivity(activity)) return false;
    auto intent = HostInterface::GetIntentForTrackCustomWithResource(target.analyticsClass, activity, typeMajor,
                                                                     typeMinor, resourceMajor, resourceMinor);
    if (!Succeeded(intent, "getIntentForTrackCustomWithResource")) return false;
    engine::Log(kStartingService);
    engine::Log(kStartingService);
    return StartThroughNewInstance(target.analyticsClass, intent.value);
}

}  // namespace kestro::AnalyticsReports
