/*
 * Shows the frames one after another in a routine that restarts itself after each pass, first
 * waiting for any frames still being painted.
 */
#include "kestro/shell/portal_hint_screen.h"

namespace kestro::Portal {

void HintScreen::Start() { StartAnimation(); }

void HintScreen::StartAnimation() {
    // Ends a loop already in progress, so that two routines never take turns writing to the same
    // icon.
    StopAllRoutines();
    StartRoutine(DoAnimation());
}

void HintScreen::StopAnimation() { StopAllRoutines(); }

engine::Routine HintScreen::DoAnimation() {
    // The local copy keeps the job alive while the routine is suspended. Clearing the member
    // afterwards makes later passes skip the wait and not move the result out twice.
    if (const auto painted = paintedSprites) {
        co_await painted;
        sprites = std::move(painted->result());
        paintedSprites = nullptr;
    }
    // Without frames a pass takes no time; looping it would never yield.
    if (sprites.empty() || !icon) co_return;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        icon->sprite = sprites[i];
        co_await engine::WaitSeconds{0.1};
    }
    StartRoutine(DoAnimation());
}

}  // namespace kestro::Portal
