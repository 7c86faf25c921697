/*
 * Switches between the hunt's screens, with shown_ recording the one that is up. The bar's
 * callbacks and Back all end in ShowOnly, which hides the old screen before showing the new one.
 * Content is refreshed before the switch, so a screen appears with current data.
 */
#include "kestro/program/hunt_navigation.h"

#include <string>

#include "kestro/net/player_data_fetcher.h"
#include "kestro/program/checkpoint_controller.h"

namespace kestro {

void HuntNavigation::Start() {
    if (!nav) return;
    nav->OnClickCamera = [this] { ShowCamera(); };
    nav->OnClickCheckpoint = [this] { ShowProgress(); };
    nav->OnClickLeaderboard = [this] { ShowLeaderboard(); };
    if (cameraScreen && cameraScreen->showHint) cameraScreen->showHint->onPress.Add(*this, [this] { ToggleHint(); });
}

void HuntNavigation::ToggleHint() {
    if (!cameraScreen || !cameraScreen->hintPopUp) return;
    if (cameraScreen->hintPopUp->activeFlag()) cameraScreen->HideHint();
    else cameraScreen->ShowHint();
}

void HuntNavigation::ShowCamera() {
    ShowOnly(cameraScreen);
    // Runs even if the camera screen was already up, so pressing the camera button again reopens a
    // closed hint.
    if (cameraScreen) cameraScreen->ShowHint();
}

void HuntNavigation::ShowProgress() {
    if (progressScreen && CheckpointController::Instance) {
        const CheckpointProgressModel model = CheckpointController::Instance->GetCheckpointProgressData();
        progressScreen->SetModel(&model);
    }
    ShowOnly(progressScreen);
}

void HuntNavigation::ShowLeaderboard() {
    if (leaderboardRows) {
        std::string rows;
        // The line break goes before each name but the first, so there is none at the end. Without
        // a fetcher the text is cleared.
        if (PlayerDataFetcher::Instance)
            for (const player& p : PlayerDataFetcher::Instance->Model.data) rows += (rows.empty() ? "" : "\n") + p.name;
        leaderboardRows->text = rows;
    }
    ShowOnly(leaderboardScreen);
}

bool HuntNavigation::Back() {
    // From the camera view, or before any screen was shown, there is nothing to return to.
    if (!shown_ || shown_ == cameraScreen) return false;
    ShowOnly(cameraScreen);
    return true;
}

void HuntNavigation::ShowOnly(GameScreen* shown) {
    if (shown == shown_) return;
    // Leaving the camera view closes its hint, so OnHintSetActive listeners are told. The null
    // check matters when no screen is shown and no camera screen is set, as both pointers are then
    // equal.
    if (shown_ == cameraScreen && cameraScreen) cameraScreen->HideHint();
    if (shown_) shown_->HideScreen.Invoke();
    if (shown) shown->ShowScreen.Invoke();
    shown_ = shown;
}

}  // namespace kestro
