#pragma once

#include "kestro/platform/engine/component.h"

namespace kestro {

// The language-dependent item a picker puts on its own object.
enum class AllAssets {
    mediaSaved = 0,
    cyclePoses = 1,
    btnCamera = 2,
    tapToActivate = 3,
    dropdownLabelTxt = 4,
    internetWarningTxt = 5,
    loadingTxt = 6,
    watermark = 7,
};

// Shows one text or picture of the chosen language on its object: a picture item on the
// object's hunt image widget, a text item on its text.
class LangPicker : public engine::Component {
public:
    AllAssets currAsset = AllAssets::mediaSaved;

    void OnEnable() override;

private:
    void OnLanguageStringsReady();

    bool activated_ = false;
};

}  // namespace kestro
