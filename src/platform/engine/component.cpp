#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace kestro::engine {

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (!IsAlive() || !owner_->activeInHierarchy() || !awoken_) return;
    if (value && !enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const { return IsAlive() && enabled_ && owner_->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return Engine::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Engine::Current().StopRoutine(handle); }

void Component::StopAllRoutines() { Engine::Current().StopRoutinesOf(*this); }

void Component::Invoke(const std::string& name, double seconds, std::function<void()> fn) {
    Engine::Current().AddDelayedCall(*this, name, seconds, std::move(fn));
}

void Component::CancelInvoke() { Engine::Current().CancelDelayedCalls(*this, nullptr); }

void Component::CancelInvoke(const std::string& name) { Engine::Current().CancelDelayedCalls(*this, &name); }

bool Component::IsInvoking(const std::string& name) const { return Engine::Current().HasDelayedCall(*this, name); }

}  // namespace kestro::engine
