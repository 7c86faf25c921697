/*
 * Turns each request to the host into a Java bridge call and returns its result, including any
 * failure, as a value. Static intent builders go through CallStatic and instance calls through
 * CallVoid. The bridge is looked up anew for each call, and its absence becomes a failed result
 * instead of a null dereference. The activity and the intents obtained here are what StartIntent
 * and StartService take as arguments.
 */
#include "kestro/shell/host_interface.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/shell/deployment_defaults.h"

namespace kestro::HostInterface {
namespace {

// Gives errors found before reaching Java the same shape as a failed bridge result, so callers
// need only one check.
platform::JavaResult Failure(std::string error) {
    platform::JavaResult result;
    result.ok = false;
    result.error = std::move(error);
    return result;
}

// Tests for a current engine first, because the platform services are reached through it. Null
// covers both cases: no engine, or an engine whose platform has no bridge.
platform::JavaBridge* Bridge() { return engine::Engine::HasCurrent() ? engine::Platform().java : nullptr; }

constexpr const char* kNoBridge = "no Java bridge on this platform";

platform::JavaResult CallStatic(const std::string& className, const std::string& method,
                                const std::vector<platform::JavaValue>& args) {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    return java->CallStatic(className, method, args, platform::JavaReturn::Object);
}

// The bridge is checked before the target, so without a bridge the error names that cause even
// when the target is null as well.
platform::JavaResult CallVoid(const platform::JavaValue& target, const std::string& method,
                              const std::vector<platform::JavaValue>& args) {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    const auto* object = std::get_if<platform::JavaObjectRef>(&target);
    // The first test catches a value that holds something other than an object reference, the
    // second a reference that is empty. Both give the same text, for example "cannot call
    // startService on a null object".
    if (!object || !*object) return Failure("cannot call " + method + " on a null object");
    return java->CallInstance(*object, method, args, platform::JavaReturn::Void);
}

}  // namespace

platform::JavaResult CurrentActivity() {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    // The class name comes from the deployment settings, so a deployment with its own player class
    // must have the static field "currentActivity" on it.
    return java->GetStaticField(DeploymentDefaults::PlayerClass(), "currentActivity");
}

platform::JavaResult GetIntentForStartPageView(const std::string& analyticsClass, const platform::JavaValue& activity,
                                               const std::string& resourceMajor, const std::string& resourceMinor) {
    return CallStatic(analyticsClass, "getIntentForStartPageView", {activity, resourceMajor, resourceMinor});
}

platform::JavaResult GetIntentForEndPageView(const std::string& analyticsClass, const platform::JavaValue& activity) {
    return CallStatic(analyticsClass, "getIntentForEndPageView", {activity});
}

platform::JavaResult GetIntentForTrackCustomWithResource(const std::string& analyticsClass,
                                                         const platform::JavaValue& activity,
                                                         const std::string& typeMajor, const std::string& typeMinor,
                                                         const std::string& resourceMajor,
                                                         const std::string& resourceMinor) {
    return CallStatic(analyticsClass, "getIntentForTrackCustomWithResource",
                      {activity, typeMajor, typeMinor, resourceMajor, resourceMinor});
}

platform::JavaResult NewInstance(const std::string& className) {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    return java->NewObject(className);
}

platform::JavaResult StartIntent(const platform::JavaValue& instance, const platform::JavaValue& intent) {
    return CallVoid(instance, "startIntent", {intent});
}

platform::JavaResult StartService(const platform::JavaValue& activity, const platform::JavaValue& intent) {
    return CallVoid(activity, "startService", {intent});
}

platform::JavaResult QuitKestroActivity(const std::string& dispatcherClass) {
    auto dispatcher = NewInstance(dispatcherClass);
    // Hands back the constructor's own error. Going on would replace it with the less useful null
    // object message from CallVoid.
    if (!dispatcher) return dispatcher;
    return CallVoid(dispatcher.value, "quitKestroActivity", {});
}

}  // namespace kestro::HostInterface
