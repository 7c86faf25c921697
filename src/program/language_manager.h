#pragma once

#include <string>
#include <vector>

#include "net/program_config_model.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

// Picks the French or English variant of the configuration's texts, pictures and players from
// the host's locale once the configuration has arrived, and announces it to the pickers.
class LanguageManager : public engine::Component {
public:
    GamedayProgram::Textures textures;
    GamedayProgram::StringsList strings;
    std::vector<GamedayProgram::PlayersDetail> playersDetail;
    engine::Event<> LanguageStringsReady;
    static inline engine::Ref<LanguageManager> Instance;

    void Awake() override;
    void OnEnable() override;

    void RefreshLanguage();

private:
    void OnConfigReady();

    std::string languageCode_;
    bool activated_ = false;
};
