#include "program/language_manager.h"

#include <utility>

#include "net/language_code.h"
#include "net/program_config.h"
#include "platform/engine/log.h"
#include "shell/launch_keys.h"

void LanguageManager::Awake() {
    if (!Instance) Instance = this;
}

void LanguageManager::OnEnable() {
    if (std::exchange(activated_, true)) return;
    languageCode_ = LanguageCode(LaunchKeys::Locale());
    engine::Log(languageCode_);
    if (!GamedayProgram::Config::Instance) {
        engine::Log("Config Null");
        return;
    }
    GamedayProgram::Config::Instance->ConfigReady.Add([self = engine::Ref<LanguageManager>(this)] {
        if (self) self->OnConfigReady();
    });
}

void LanguageManager::OnConfigReady() {
    const GamedayProgram::GreenScreen& scene = GamedayProgram::Config::Instance->ConfigModel.greenScreen;
    // Only an exact "fr" is French; every other code, "FR" and the empty one included, is English.
    const bool french = languageCode_ == "fr";
    textures = french ? scene.assets.fr : scene.assets.en;
    strings = french ? scene.strings.fr : scene.strings.en;
    playersDetail = french ? scene.players.fr : scene.players.en;
    if (LanguageStringsReady.HasHandlers()) LanguageStringsReady.Invoke();
}

void LanguageManager::RefreshLanguage() {
    if (LanguageStringsReady.HasHandlers()) LanguageStringsReady.Invoke();
}
