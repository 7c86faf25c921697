#pragma once

#include "kestro/platform/engine/ui.h"
#include "kestro/shell/game_screen.h"

namespace kestro {

// Shown once: fades its loading image and label away, then uncovers the camera by fading
// the splash image out.
class SplashScreen : public GameScreen {
public:
    engine::Image* loading = nullptr;
    engine::Image* splash = nullptr;

    void Awake() override;

    void OnScreenShow();
    void SplashHide();
    void StartCamera();
};

}  // namespace kestro
