#pragma once

#include <memory>

#include "backends/desktop/recording_java_host.h"
#include "platform/java/java_bridge.h"

namespace host {

// The desktop stand-in for the host app's Java side: every class the module may name exists,
// and each call is recorded.
std::unique_ptr<engine::RecordingJavaHost> MakeHostJava();

}  // namespace host
