/*
 * Passes control between nested routines and records what each suspended one waits for. Awaiting a
 * child links the two promises and transfers straight into the child; its final suspension unlinks
 * them and transfers back to the parent. The other awaits only fill in the promise's wait fields
 * and suspend, so whatever resumes the routine has to read them there.
 */
#include "kestro/platform/engine/routine.h"

#include <exception>
#include <string>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"

namespace kestro::engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    Handle parent = finished.promise().parent;
    if (!parent) return std::noop_coroutine();
    // Cleared before the parent goes on, because the parent's awaiter then destroys the finished
    // frame and this handle would dangle.
    parent.promise().child = {};
    return parent;
}

Routine::ChildAwaiter::~ChildAwaiter() {
    if (child) child.destroy();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    child.promise().parent = parent;
    parent.promise().child = child;
    return child;
}

// Logs the exception and lets it go no further, so the routine still reaches its final suspension
// and a waiting parent carries on as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        LogError(std::string("Routine ended by an error: ") + e.what());
    } catch (...) {
        LogError("Routine ended by an unknown error");
    }
}

void Routine::promise_type::MarkWait(WaitKind kind) {
    wait = kind;
    waitFrame = Engine::HasCurrent() ? Engine::Current().frameCount() : 0;
}

Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    MarkWait(WaitKind::NextFrame);
    return {*this};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
    MarkWait(WaitKind::Seconds);
    // At engine time 12.0 a wait of 1.5 seconds gives 13.5; without a current engine the clock
    // counts as 0.
    resumeAt = (Engine::HasCurrent() ? Engine::Current().time() : 0.0) + w.seconds;
    return {*this};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(EndOfFrame) {
    MarkWait(WaitKind::EndOfFrame);
    return {*this};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    MarkWait(WaitKind::Until);
    condition = std::move(w.condition);
    return {*this};
}

Routine::WaitAwaiter Routine::promise_type::WaitOn(std::shared_ptr<LoadProgress> op) {
    MarkWait(WaitKind::Operation);
    operation = std::move(op);
    return {*this};
}

}  // namespace kestro::engine
