/*
 * Puts one language-dependent text or picture on the picker's own object. On first enable the
 * picker subscribes to the LanguageManager, and at each announcement it reads its item from the
 * manager's current language and hands it to the object's image widget or text.
 */
#include "kestro/program/lang_picker.h"

#include <string>
#include <utility>

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/program/language_manager.h"

namespace kestro {

namespace {

// Without a configuration holder the address counts as not public.
void ShowPicture(engine::GameObject& object, const std::string& url) {
    if (auto* widget = object.FindComponent<GamedayProgram::ServerLoadImage>())
        widget->SetAssetUrl(url,
                            GamedayProgram::Config::Instance && GamedayProgram::Config::Instance->fromPublicAddress);
    else engine::LogError("LangPicker on " + object.name + " has no image widget to show " + url);
}

void ShowText(engine::GameObject& object, const std::string& text) {
    if (auto* label = object.FindComponent<engine::Text>()) label->text = text;
    else engine::LogError("LangPicker on " + object.name + " has no text to show \"" + text + "\"");
}

}  // namespace

void LangPicker::OnEnable() {
    // Later enables must not subscribe a second time, or each announcement would be handled twice.
    // The flag is set before the manager is looked up, so a picker that finds none does not try
    // again.
    if (std::exchange(activated_, true)) return;
    if (!LanguageManager::Instance) {
        engine::LogError("LangPicker on " + gameObject().name + " found no LanguageManager; it keeps its scene text");
        return;
    }
    LanguageManager::Instance->LanguageStringsReady.Add(*this, [this] { OnLanguageStringsReady(); });
}

void LangPicker::OnLanguageStringsReady() {
    const LanguageManager& language = *LanguageManager::Instance;
    // currAsset is read at each announcement, not when subscribing, so AddPicker may set it after
    // attaching the component. A new AllAssets value needs a case here, or its picker leaves the
    // object unchanged.
    switch (currAsset) {
        case AllAssets::mediaSaved: ShowPicture(gameObject(), language.textures().mediaSaved); break;
        case AllAssets::cyclePoses: ShowPicture(gameObject(), language.textures().cyclePoses); break;
        case AllAssets::btnCamera: ShowPicture(gameObject(), language.textures().btnCamera); break;
        case AllAssets::tapToActivate: ShowPicture(gameObject(), language.textures().tapToActivate); break;
        case AllAssets::dropdownLabelTxt: ShowText(gameObject(), language.strings().dropdownLabel); break;
        case AllAssets::internetWarningTxt: ShowText(gameObject(), language.strings().internetWarningTxt); break;
        case AllAssets::loadingTxt: ShowText(gameObject(), language.strings().loading); break;
        case AllAssets::watermark: ShowPicture(gameObject(), language.textures().watermark); break;
    }
}

}  // namespace kestro
