#pragma once

#include "kestro/images/portal_server_load_image.h"
#include "kestro/platform/engine/event.h"
#include "kestro/shell/portal_game_screen.h"

namespace kestro::Portal {

// The splash, then (when configured) the instructions page under it; Next ends onboarding.
class OnboardingScreen : public GameScreen {
public:
    static constexpr double kSplashSeconds = 3.0;
    static constexpr double kSplashFadeSeconds = 0.25;

    engine::Event<> Next;
    ServerLoadImage* splash = nullptr;
    ServerLoadImage* instructions = nullptr;

    void Start() override;

    void StartOnboarding();
    void HideSplash();
    void DoHideSplash();
    void OnClickNext();

private:
    void OnConfigReady();
};

}  // namespace kestro::Portal
