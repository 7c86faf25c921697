/*
 * Looks each value up under its own key in the current engine settings at the time of the call,
 * handing over the header's constant as the fallback.
 */
#include "kestro/shell/deployment_defaults.h"

#include "kestro/platform/engine/settings.h"

namespace kestro::DeploymentDefaults {
namespace {

// Asks the current settings again on each call, so callers get a fresh string that they own. The
// result does not depend on what an earlier call returned.
std::string Setting(const char* name, const char* fallback) {
    return engine::Settings::Current().GetOr(name, fallback);
}

}  // namespace

std::string PlayerClass() { return Setting(engine::setting::kPlayerClass, kPlayerClass); }
std::string AnalyticsClass() { return Setting(engine::setting::kAnalyticsClass, kAnalyticsClass); }
std::string DispatcherClass() { return Setting(engine::setting::kDispatcherClass, kDispatcherClass); }
std::string ProgramAnalyticsClass() { return Setting(engine::setting::kProgramAnalyticsClass, kProgramAnalyticsClass); }
std::string ProgramDispatcherClass() {
    return Setting(engine::setting::kProgramDispatcherClass, kProgramDispatcherClass);
}
std::string ClientId() { return Setting(engine::setting::kClientId, kClientId); }

}  // namespace kestro::DeploymentDefaults
