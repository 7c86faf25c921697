/*
 * Connects a screen's show and hide events to the shared fade helpers, once Awake has settled
 * which canvas group they fade.
 */
#include "kestro/shell/game_screen.h"

#include "kestro/shell/screen_fades.h"

namespace kestro {

void GameScreen::Awake() {
    screenCG = ScreenFades::FindCanvasGroup(*this, screenCG);
    ShowScreen.Add([this] { OnShowScreen(); });
    HideScreen.Add([this] { OnHideScreen(); });
}

void GameScreen::OnShowScreen() { ScreenFades::Show(*this); }

void GameScreen::OnHideScreen() { ScreenFades::Hide(*this); }

}  // namespace kestro
