#pragma once

#include <memory>
#include <string>

#include "kestro/platform/java/java_bridge.h"

namespace kestro::backends::jvm {

// The Java bridge over a JVM embedded in this process (desktop programs and tests; a phone's
// process already has its VM). A process holds one JVM: the first bridge starts it with
// classPath, later bridges share it and must ask for the same class path. Null with *error set
// when the JVM cannot be started.
std::unique_ptr<platform::JavaBridge> MakeJniJavaBridge(const std::string& classPath, std::string* error = nullptr);

}  // namespace kestro::backends::jvm
