#pragma once

#include <memory>
#include <string>

#include "kestro/platform/java/java_bridge.h"

namespace kestro::backends::java {

// The Java bridge inside a JVM that is already running and has loaded this code (a JavaVM*, as
// a library's load hook receives it); classes come from that JVM's class path. Methods are found
// by name and argument count among the class's public methods, so host methods may declare their
// own parameter types (an activity, an intent); a text argument is passed as a java.lang.String
// and a text result comes back as text. Every failed call is logged as well as returned.
std::unique_ptr<platform::JavaBridge> MakeJniJavaBridgeInRunningJvm(void* runningJvm, std::string* error = nullptr);

}  // namespace kestro::backends::java
