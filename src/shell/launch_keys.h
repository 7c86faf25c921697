#pragma once

#include <string>

#include "kestro/launch_keys.h"

// The launch keys the host writes into the key-value store before it starts the module, read
// through the current engine's store. Every read takes its default when the key is absent.
namespace kestro::LaunchKeys {

int SceneId();  // -1
void SetSceneId(int value);
std::string AppId();  // empty
void SetAppId(const std::string& value);
// The scene's default configuration URL (a deployment setting) when absent.
std::string ConfigUrl(const std::string& sceneDefault);
std::string Locale();     // "en-EN"
std::string SsoTicket();  // empty; a secret: never log it
std::string Username();   // "UserNameIsNotDefined"
std::string UserEmail();  // "EmailIsNotDefined"
std::string FirstName();  // empty
std::string LastName();   // empty
std::string OmbrixId();   // empty
bool Has(const char* key);
std::string Text(const char* key, const std::string& fallback);

}  // namespace kestro::LaunchKeys
