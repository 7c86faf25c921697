/*
 * Forwards a component's routines and named calls to the current engine, with the component itself
 * as their owner. Each of these goes through Engine::CurrentFor, which logs and gives null on a
 * wrong thread or with no engine, and the call then does nothing. Enabling works without the
 * engine, through Lifecycle.
 */
#include "kestro/platform/engine/component.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/lifecycle.h"

namespace kestro::engine {

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool value) {
    // Setting the same value again must not repeat the enable or disable hooks.
    if (enabled_ == value) return;
    enabled_ = value;
    // On a destroyed component or an inactive object only the flag changes, and no hook runs.
    if (!IsAlive() || !owner_->activeWithParents()) return;
    if (!value) Lifecycle::Disable(*this);
    else Lifecycle::Enable(*this);  // one that has not woken yet is enabled by its wake
}

bool Component::isLive() const { return IsAlive() && enabled_ && owner_->activeWithParents(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    Engine* engine = Engine::CurrentFor("StartRoutine", gameObject().name);
    return engine ? engine->StartRoutine(*this, std::move(routine)) : RoutineHandle{};
}

void Component::StopRoutine(RoutineHandle handle) {
    if (Engine* engine = Engine::CurrentFor("StopRoutine", gameObject().name)) engine->StopRoutine(handle);
}

void Component::StopAllRoutines() {
    if (Engine* engine = Engine::CurrentFor("StopAllRoutines", gameObject().name)) engine->StopRoutinesOf(*this);
}

void Component::Invoke(const std::string& name, double seconds, std::function<void()> fn) {
    if (Engine* engine = Engine::CurrentFor("Invoke", gameObject().name))
        engine->AddDelayedCall(*this, name, seconds, std::move(fn));
}

void Component::CancelNamedCalls() {
    // A null name matches every delayed call of this component.
    if (Engine* engine = Engine::CurrentFor("CancelNamedCalls", gameObject().name))
        engine->CancelDelayedCalls(*this, nullptr);
}

void Component::CancelNamedCalls(const std::string& name) {
    if (Engine* engine = Engine::CurrentFor("CancelNamedCalls", gameObject().name))
        engine->CancelDelayedCalls(*this, &name);
}

bool Component::HasNamedCall(const std::string& name) const {
    const Engine* engine = Engine::CurrentFor("HasNamedCall", gameObject().name);
    // Without a usable engine the answer is false.
    return engine && engine->HasDelayedCall(*this, name);
}

}  // namespace kestro::engine
