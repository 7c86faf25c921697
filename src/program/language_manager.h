#pragma once

#include <string>
#include <vector>

#include "kestro/net/program_config.h"
#include "kestro/net/program_config_model.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/object.h"

namespace kestro {

// Picks the French or English variant of the configuration's texts, pictures and players from
// the host's locale once the configuration has arrived, and announces it to the pickers. The
// records are the configuration's own, not copies: a change to them is what the pickers show.
// Before a language is applied (and once the configuration holder is gone) they hold no values.
class LanguageManager : public engine::Component {
public:
    const GamedayProgram::Textures& textures() const;
    const GamedayProgram::StringsList& strings() const;
    const std::vector<GamedayProgram::PlayersDetail>& playersDetail() const;
    engine::Event<> LanguageStringsReady;
    static inline engine::Ref<LanguageManager> Instance;

    void Awake() override;
    void OnEnable() override;

    void RefreshLanguage();

private:
    void OnConfigReady();
    // The applied configuration's green-screen record; null before a language is applied.
    const GamedayProgram::GreenScreen* Applied() const;

    engine::Ref<GamedayProgram::Config> applied_;
    bool french_ = false;
    std::string languageCode_;
    bool activated_ = false;
};

}  // namespace kestro
