#pragma once

#include <string>

#include "kestro/platform/java/java_bridge.h"

// The host application's Java items, each one call through the engine's Java bridge. A call
// that cannot be made (no bridge, a null target) is an error result like a failed Java call.
namespace kestro::HostInterface {

// The running activity: class-wide field "currentActivity" of the engine's player class.
engine::JavaResult CurrentActivity();

engine::JavaResult GetIntentForStartPageView(const std::string& analyticsClass, const engine::JavaValue& activity,
                                             const std::string& resourceMajor, const std::string& resourceMinor);
engine::JavaResult GetIntentForEndPageView(const std::string& analyticsClass, const engine::JavaValue& activity);
engine::JavaResult GetIntentForTrackCustomWithResource(const std::string& analyticsClass,
                                                       const engine::JavaValue& activity, const std::string& typeMajor,
                                                       const std::string& typeMinor, const std::string& resourceMajor,
                                                       const std::string& resourceMinor);

// A new instance through the public constructor without arguments.
engine::JavaResult NewInstance(const std::string& className);
// "startIntent" of an analytics service or dispatcher instance.
engine::JavaResult StartIntent(const engine::JavaValue& instance, const engine::JavaValue& intent);
// The activity's "startService".
engine::JavaResult StartService(const engine::JavaValue& activity, const engine::JavaValue& intent);
// "quitKestroActivity" on a fresh instance of the dispatcher class.
engine::JavaResult QuitKestroActivity(const std::string& dispatcherClass);

}  // namespace kestro::HostInterface
