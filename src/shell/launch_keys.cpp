/*
 * Reads and writes launch values through the current engine's key-value store, looked up on each
 * call. Without an engine or a store, reads give their default and writes do nothing, so callers
 * need no check of their own.
 */
#include "kestro/shell/launch_keys.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/storage/key_value_store.h"

namespace kestro::LaunchKeys {
namespace {

platform::KeyValueStore* Store() { return engine::Engine::HasCurrent() ? engine::Platform().store : nullptr; }

}  // namespace

int SceneId() {
    auto* store = Store();
    // The default of -1 stands for both a missing store and a missing key. The dispatcher treats
    // it like any other number and searches its records for it.
    return store ? store->GetInt(kSceneId, -1) : -1;
}

void SetSceneId(int value) {
    if (auto* store = Store()) store->SetInt(kSceneId, value);
}

std::string AppId() { return Text(kAppId, ""); }

void SetAppId(const std::string& value) {
    if (auto* store = Store()) store->SetString(kAppId, value);
}

std::string ConfigUrl(const std::string& sceneDefault) { return Text(kConfigUrl, sceneDefault); }
std::string Locale() { return Text(kLocale, "en-EN"); }
std::string SsoTicket() { return Text(kSsoTicket, ""); }
std::string Username() { return Text(kUsername, "UserNameIsNotDefined"); }
std::string UserEmail() { return Text(kUserEmail, "EmailIsNotDefined"); }
std::string FirstName() { return Text(kFirstName, ""); }
std::string LastName() { return Text(kLastName, ""); }
std::string OmbrixId() { return Text(kOmbrixId, ""); }

bool Has(const char* key) {
    auto* store = Store();
    // False can also mean that there is no store at all, not just that the key is absent.
    return store && store->HasKey(key);
}

// The fallback is used in two places: returned directly when there is no store, or passed to the
// store for an absent key. Locale() therefore gives "en-EN" either way.
std::string Text(const char* key, const std::string& fallback) {
    auto* store = Store();
    return store ? store->GetString(key, fallback) : fallback;
}

}  // namespace kestro::LaunchKeys
