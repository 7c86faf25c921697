#pragma once

#include <string>

// The launch keys the host writes into the key-value store before it starts the module, read
// through the current engine's store. Every read takes its default when the key is absent.
namespace kestro::LaunchKeys {

inline constexpr const char* kSceneId = "scene_id";
inline constexpr const char* kAppId = "app_id";
inline constexpr const char* kConfigUrl = "kestro_config";
inline constexpr const char* kLocale = "feature_locale";
inline constexpr const char* kSsoTicket = "sso_ticket";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kUserEmail = "user_email";
inline constexpr const char* kFirstName = "firstName";
inline constexpr const char* kLastName = "lastName";
inline constexpr const char* kOmbrixId = "ombrix_id";
inline constexpr const char* kAnalyticsDebug = "analyticsDebug";
inline constexpr const char* kAnalyticsPackage = "kestro_analytics_package";
inline constexpr const char* kDispatcherPackage = "kestro_dispatcher_package";

int SceneId();                      // -1
void SetSceneId(int value);
std::string AppId();                // empty
void SetAppId(const std::string& value);
// The scene's default configuration URL (a deployment setting) when absent.
std::string ConfigUrl(const std::string& sceneDefault);
std::string Locale();               // "en-EN"
std::string SsoTicket();            // empty; a secret: never log it
std::string Username();             // "UserNameIsNotDefined"
std::string UserEmail();            // "EmailIsNotDefined"
std::string FirstName();            // empty
std::string LastName();             // empty
std::string OmbrixId();             // empty
bool Has(const char* key);
std::string Text(const char* key, const std::string& fallback);

}  // namespace kestro::LaunchKeys
