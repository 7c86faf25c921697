/*
 * Chains the splash sequence through timers and fade completions: 0.2 s after the screen shows,
 * the loading image fades for 1 s, and 2 s later the splash image fades for 0.25 s, about 3.45 s
 * in all.
 */
#include "kestro/shell/splash_screen.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/tween.h"

namespace kestro {

void SplashScreen::Awake() {
    GameScreen::Awake();
    ShowScreen.Add([this] { OnScreenShow(); });
}

void SplashScreen::OnScreenShow() {
    engine::Log("<color=green>OnScreenShow</color>");
    Invoke("SplashHide", 0.2, [this] { SplashHide(); });
}

void SplashScreen::SplashHide() {
    // Without a loading image the chain ends here: no fade runs, so its completion never schedules
    // StartCamera.
    if (!loading) return;
    engine::FadeImage(*loading, 0.0f, 1.0).OnComplete(*this, [this] {
        if (const auto* scene = engine::Engine::Current().activeScene()) {
            if (scene->buildIndex() == 1) engine::Log("CAMERA_FRONT");
            if (scene->buildIndex() == 2) engine::Log("CAMERA_BACK");
        }
        if (auto* label = loading->gameObject().FindComponentBelow<engine::Text>()) label->text.clear();
        Invoke("StartCamera", 2.0, [this] { StartCamera(); });
    });
}

void SplashScreen::StartCamera() {
    if (splash) engine::FadeImage(*splash, 0.0f, 0.25);
}

}  // namespace kestro
