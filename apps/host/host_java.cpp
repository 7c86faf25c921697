/*
 * Creates a recording Java host and declares its classes before handing it to the caller.
 */
#include "host/host_java.h"
#include "backends/desktop/recording_java_host.h"

namespace host {

std::unique_ptr<engine::RecordingJavaHost> MakeHostJava() {
    auto java = std::make_unique<engine::RecordingJavaHost>();
    java->DeclareAllClasses();
    return java;
}

}  // namespace host
