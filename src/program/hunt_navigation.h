#pragma once

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/program/bottom_nav.h"
#include "kestro/program/camera_screen.h"
#include "kestro/program/checkpoint_progress_screen.h"
#include "kestro/program/leaderboard_screen.h"

namespace kestro {

// Drives the hunt's three screens from the navigation bar: each button shows its screen and
// hides the other two; Back from the progress or leaderboard screen returns to the camera view.
class HuntNavigation : public engine::Component {
public:
    BottomNav* nav = nullptr;
    CameraScreen* cameraScreen = nullptr;
    CheckpointProgressScreen* progressScreen = nullptr;
    LeaderboardScreen* leaderboardScreen = nullptr;
    // One line per player of the players feed.
    engine::Text* leaderboardRows = nullptr;

    void Start() override;

    void ShowCamera();
    void ShowProgress();
    void ShowLeaderboard();
    // The camera screen's hint button opens the hint pop-up and closes it again.
    void ToggleHint();
    // True when Back was taken to return to the camera view; false when Back leaves the hunt.
    bool Back();

private:
    void ShowOnly(GameScreen* shown);
    GameScreen* shown_ = nullptr;
};

}  // namespace kestro
