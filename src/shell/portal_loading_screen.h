#pragma once

#include "kestro/platform/engine/ui.h"
#include "kestro/shell/portal_game_screen.h"

namespace kestro::Portal {

// The portal scene's loading panel; warns about a slow connection 4 s after it starts.
class LoadingScreen : public GameScreen {
public:
    engine::Text* internetWarning = nullptr;
    engine::Text* loading = nullptr;

    void Start() override;
    void ShowInternetWarningMessage();
};

}  // namespace kestro::Portal
