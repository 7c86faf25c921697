#include "kestro/shell/host_interface.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/shell/deployment_defaults.h"

namespace kestro::HostInterface {
namespace {

engine::JavaResult Failure(std::string error) {
    engine::JavaResult result;
    result.ok = false;
    result.error = std::move(error);
    return result;
}

engine::JavaBridge* Bridge() { return engine::Engine::HasCurrent() ? engine::Platform().java : nullptr; }

constexpr const char* kNoBridge = "no Java bridge on this platform";

engine::JavaResult CallStatic(const std::string& className, const std::string& method,
                              const std::vector<engine::JavaValue>& args) {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    return java->CallStatic(className, method, args, engine::JavaReturn::Object);
}

engine::JavaResult CallVoid(const engine::JavaValue& target, const std::string& method,
                            const std::vector<engine::JavaValue>& args) {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    const auto* object = std::get_if<engine::JavaObjectRef>(&target);
    if (!object || !*object) return Failure("cannot call " + method + " on a null object");
    return java->CallInstance(*object, method, args, engine::JavaReturn::Void);
}

}  // namespace

engine::JavaResult CurrentActivity() {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    return java->GetStaticField(DeploymentDefaults::PlayerClass(), "currentActivity");
}

engine::JavaResult GetIntentForStartPageView(const std::string& analyticsClass, const engine::JavaValue& activity,
                                             const std::string& resourceMajor, const std::string& resourceMinor) {
    return CallStatic(analyticsClass, "getIntentForStartPageView", {activity, resourceMajor, resourceMinor});
}

engine::JavaResult GetIntentForEndPageView(const std::string& analyticsClass, const engine::JavaValue& activity) {
    return CallStatic(analyticsClass, "getIntentForEndPageView", {activity});
}

engine::JavaResult GetIntentForTrackCustomWithResource(const std::string& analyticsClass,
                                                       const engine::JavaValue& activity, const std::string& typeMajor,
                                                       const std::string& typeMinor, const std::string& resourceMajor,
                                                       const std::string& resourceMinor) {
    return CallStatic(analyticsClass, "getIntentForTrackCustomWithResource",
                      {activity, typeMajor, typeMinor, resourceMajor, resourceMinor});
}

engine::JavaResult NewInstance(const std::string& className) {
    auto* java = Bridge();
    if (!java) return Failure(kNoBridge);
    return java->NewObject(className);
}

engine::JavaResult StartIntent(const engine::JavaValue& instance, const engine::JavaValue& intent) {
    return CallVoid(instance, "startIntent", {intent});
}

engine::JavaResult StartService(const engine::JavaValue& activity, const engine::JavaValue& intent) {
    return CallVoid(activity, "startService", {intent});
}

engine::JavaResult QuitKestroActivity(const std::string& dispatcherClass) {
    auto dispatcher = NewInstance(dispatcherClass);
    if (!dispatcher) return dispatcher;
    return CallVoid(dispatcher.value, "quitKestroActivity", {});
}

}  // namespace kestro::HostInterface
