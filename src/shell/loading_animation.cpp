/*
 * Plays a wave over three dots with one routine that restarts itself after each pass, until a
 * delayed call stops all routines.
 */
#include "kestro/shell/loading_animation.h"

#include "kestro/platform/engine/tween.h"

namespace kestro {

namespace {

constexpr float kRest = 0.0f;
constexpr float kRaised = 20.0f;
constexpr double kMoveSeconds = 0.3;
constexpr double kStepSeconds = 0.75;
constexpr double kRunSeconds = 60.0;

void Move(engine::Transform& dot, float y) {
    engine::MoveLocalY(dot, y, kMoveSeconds).SetEase(engine::Ease::OutBounce);
}

}  // namespace

void LoadingAnimation::Start() {
    StartRoutine(DoAnimation());
    Invoke("StopAnimation", kRunSeconds, [this] { StopAnimation(); });
}

void LoadingAnimation::StopAnimation() { StopAllRoutines(); }

engine::Routine LoadingAnimation::DoAnimation() {
    // Fewer than three dots is not a layout this animation knows how to play.
    if (dot.size() < 3) co_return;
    // Lowers the dot that the previous pass left raised at its end, so the wave runs on from dot 2
    // to dot 0 without a gap.
    Move(*dot[2], kRest);
    Move(*dot[0], kRaised);
    // Each move takes 0.3 s, so it has finished before the next step at 0.75 s. A full pass takes
    // about 3 x 0.75 = 2.25 s.
    co_await engine::WaitSeconds{kStepSeconds};
    Move(*dot[0], kRest);
    Move(*dot[1], kRaised);
    co_await engine::WaitSeconds{kStepSeconds};
    Move(*dot[1], kRest);
    Move(*dot[2], kRaised);
    co_await engine::WaitSeconds{kStepSeconds};
    // Starts a new routine for the next pass. StopAllRoutines breaks the chain, since a stopped
    // pass does not get as far as this line.
    StartRoutine(DoAnimation());
}

}  // namespace kestro
