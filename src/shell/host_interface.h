#pragma once

#include <string>

#include "kestro/platform/java/java_bridge.h"

// The host application's Java items, each one call through the engine's Java bridge. A call
// that cannot be made (no bridge, a null target) is an error result like a failed Java call.
namespace kestro::HostInterface {

// The running activity: class-wide field "currentActivity" of the engine's player class.
platform::JavaResult CurrentActivity();

platform::JavaResult GetIntentForStartPageView(const std::string& analyticsClass, const platform::JavaValue& activity,
                                               const std::string& resourceMajor, const std::string& resourceMinor);
platform::JavaResult GetIntentForEndPageView(const std::string& analyticsClass, const platform::JavaValue& activity);
platform::JavaResult GetIntentForTrackCustomWithResource(const std::string& analyticsClass,
                                                         const platform::JavaValue& activity,
                                                         const std::string& typeMajor, const std::string& typeMinor,
                                                         const std::string& resourceMajor,
                                                         const std::string& resourceMinor);

// A new instance through the public constructor without arguments.
platform::JavaResult NewInstance(const std::string& className);
// "startIntent" of an analytics service or dispatcher instance.
platform::JavaResult StartIntent(const platform::JavaValue& instance, const platform::JavaValue& intent);
// The activity's "startService".
platform::JavaResult StartService(const platform::JavaValue& activity, const platform::JavaValue& intent);
// "quitKestroActivity" on a fresh instance of the dispatcher class.
platform::JavaResult QuitKestroActivity(const std::string& dispatcherClass);

}  // namespace kestro::HostInterface
