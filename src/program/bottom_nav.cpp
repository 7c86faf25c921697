/*
 * Connects each button to a callback member of the bar. The member is looked up at the press, not
 * in Awake, so callbacks can be set or replaced later.
 */
#include "kestro/program/bottom_nav.h"

#include "kestro/platform/engine/object.h"

namespace kestro {

namespace {

void Forward(engine::Button* button, BottomNav& nav, std::function<void()> BottomNav::*callback) {
    if (!button) return;
    button->onPress.Add(nav, [&nav, callback] {
        if (nav.*callback) (nav.*callback)();
    });
}

}  // namespace

void BottomNav::Awake() {
    Forward(leaderboard, *this, &BottomNav::OnClickLeaderboard);
    Forward(camera, *this, &BottomNav::OnClickCamera);
    Forward(checkpoints, *this, &BottomNav::OnClickCheckpoint);
}

}  // namespace kestro
