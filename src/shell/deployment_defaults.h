#pragma once

#include <string>

// The host class names and the client identifier, as deployment settings. Each falls back to
// the default below when the deployment leaves it unset; this is the one place they live.
namespace kestro::DeploymentDefaults {

inline constexpr const char* kPlayerClass = "com.kestro.player.KestroPlayerActivity";
inline constexpr const char* kAnalyticsClass = "com.kestro.host.AnalyticsService";
inline constexpr const char* kDispatcherClass = "com.kestro.host.DispatcherActivity";
inline constexpr const char* kProgramAnalyticsClass = "com.kestro.host.gameday.AnalyticsService";
inline constexpr const char* kProgramDispatcherClass = "com.kestro.host.gameday.DispatcherActivity";
inline constexpr const char* kClientId = "KTR_ODL";

std::string PlayerClass();
std::string AnalyticsClass();
std::string DispatcherClass();
std::string ProgramAnalyticsClass();
std::string ProgramDispatcherClass();
std::string ClientId();

}  // namespace kestro::DeploymentDefaults
