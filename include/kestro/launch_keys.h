#pragma once

// The launch keys a host writes before it starts the module (Module::SetLaunchKey).
namespace kestro::LaunchKeys {

inline constexpr const char* kSceneId = "scene_id";  // the launch number: which experience runs
inline constexpr const char* kAppId = "app_id";
inline constexpr const char* kConfigUrl = "kestro_config";
inline constexpr const char* kLocale = "feature_locale";
inline constexpr const char* kSsoTicket = "sso_ticket";  // a secret
inline constexpr const char* kUsername = "username";
inline constexpr const char* kUserEmail = "user_email";
inline constexpr const char* kFirstName = "firstName";
inline constexpr const char* kLastName = "lastName";
inline constexpr const char* kOmbrixId = "ombrix_id";
inline constexpr const char* kAnalyticsDebug = "analyticsDebug";
inline constexpr const char* kAnalyticsPackage = "kestro_analytics_package";
inline constexpr const char* kDispatcherPackage = "kestro_dispatcher_package";

}  // namespace kestro::LaunchKeys
