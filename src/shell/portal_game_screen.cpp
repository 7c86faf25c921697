/*
 * Fades a screen in and out on its events, but listens only while enabled: OnEnable keeps the
 * tokens that OnDisable needs to remove the handlers.
 */
#include "kestro/shell/portal_game_screen.h"

#include "kestro/shell/screen_fades.h"

namespace kestro::Portal {

void GameScreen::Awake() { screenCG = ScreenFades::FindCanvasGroup(*this, screenCG); }

void GameScreen::OnEnable() {
    // Keeps adding and removing in pairs. A second add would overwrite the tokens, leaving the
    // first handlers impossible to remove and running each fade twice.
    if (attached_) return;
    showToken_ = ShowScreen.Add([this] { OnShowScreen(); });
    hideToken_ = HideScreen.Add([this] { OnHideScreen(); });
    attached_ = true;
}

void GameScreen::OnDisable() {
    if (!attached_) return;
    ShowScreen.Remove(showToken_);
    HideScreen.Remove(hideToken_);
    attached_ = false;
}

void GameScreen::OnShowScreen() { ScreenFades::Show(*this); }

void GameScreen::OnHideScreen() { ScreenFades::Hide(*this); }

}  // namespace kestro::Portal
