/*
 * Chooses between the configuration's French and English records and tells subscribers when they
 * can be read. The locale is taken on first enable, the choice is made when the configuration
 * reports ready, and the getters look the records up through Applied on each call.
 */
#include "kestro/program/language_manager.h"

#include <utility>

#include "kestro/net/language_code.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/engine/log.h"
#include "kestro/shell/launch_keys.h"

namespace kestro {

// The first manager to wake keeps the place; a later one does not replace it.
void LanguageManager::Awake() {
    if (!Instance) Instance = this;
}

void LanguageManager::OnEnable() {
    // Runs once. If no configuration holder exists by then, no language is ever applied and the
    // getters keep returning empty records.
    if (std::exchange(activated_, true)) return;
    languageCode_ = LanguageCode(LaunchKeys::Locale());
    engine::Log(languageCode_);
    if (!GamedayProgram::Config::Instance) {
        engine::Log("Config Null");
        return;
    }
    GamedayProgram::Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
}

void LanguageManager::OnConfigReady() {
    applied_ = GamedayProgram::Config::Instance;
    // Only an exact "fr" is French; every other code, "FR" and the empty one included, is English.
    french_ = languageCode_ == "fr";
    if (LanguageStringsReady.HasHandlers()) LanguageStringsReady.Invoke();
}

const GamedayProgram::GreenScreen* LanguageManager::Applied() const {
    return applied_ ? &applied_->ConfigModel.greenScreen : nullptr;
}

const GamedayProgram::Textures& LanguageManager::textures() const {
    // Static because the getter returns a reference, which has to outlive the call.
    static const GamedayProgram::Textures none;
    const auto* scene = Applied();
    return !scene ? none : french_ ? scene->assets.fr : scene->assets.en;
}

const GamedayProgram::StringsList& LanguageManager::strings() const {
    static const GamedayProgram::StringsList none;
    const auto* scene = Applied();
    return !scene ? none : french_ ? scene->strings.fr : scene->strings.en;
}

const std::vector<GamedayProgram::PlayersDetail>& LanguageManager::playersDetail() const {
    static const std::vector<GamedayProgram::PlayersDetail> none;
    const auto* scene = Applied();
    return !scene ? none : french_ ? scene->players.fr : scene->players.en;
}

// Repeats the announcement so that changed records are shown; the locale is not read again.
void LanguageManager::RefreshLanguage() {
    if (LanguageStringsReady.HasHandlers()) LanguageStringsReady.Invoke();
}

}  // namespace kestro
