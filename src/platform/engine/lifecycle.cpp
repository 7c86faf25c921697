/*
 * Decides which lifecycle callbacks a component is due, from whether it is alive, has woken, is
 * enabled and has an OnEnable outstanding. Groups are handled in two passes, so callbacks of one
 * kind finish before the next kind starts. Conditions are tested again for each component because
 * any callback may change the others.
 */
#include "kestro/platform/engine/lifecycle.h"

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"

namespace kestro::engine {
namespace {

// Routines and delayed calls live in an engine; with none running there are none to stop.
void StopWorkOf(const Component& component) {
    if (!Engine::HasCurrent()) return;
    Engine::Current().StopRoutinesOf(component);
    Engine::Current().CancelDelayedCalls(component, nullptr);
}

}  // namespace

void Lifecycle::Wake(std::span<Component* const> group) {
    for (Component* c : group) {
        if (!c->IsAlive() || c->awoken_ || !c->gameObject().activeWithParents()) continue;
        c->awoken_ = true;
        c->Awake();
    }
    for (Component* c : group) Enable(*c);
}

void Lifecycle::Wake(Component& component) {
    Component* const one = &component;
    Wake(std::span(&one, 1));
}

void Lifecycle::Enable(Component& c) {
    if (!c.IsAlive() || !c.awoken_ || !c.enabled_ || c.enabledCalled_ || !c.gameObject().activeWithParents()) return;
    // Set before the callback, so that a nested call from within OnEnable does not run it a second
    // time.
    c.enabledCalled_ = true;
    c.OnEnable();
}

void Lifecycle::Disable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.OnDisable();
}

void Lifecycle::Deactivate(Component& c) {
    if (!c.IsAlive()) return;
    // Only routines end here; delayed calls survive deactivation and are cancelled on retiring.
    if (Engine::HasCurrent()) Engine::Current().StopRoutinesOf(c);
    Disable(c);
}

void Lifecycle::Retire(std::span<Component* const> group) {
    for (Component* c : group) {
        if (!c->IsAlive()) continue;
        StopWorkOf(*c);
        Disable(*c);
    }
    for (Component* c : group) {
        if (!c->IsAlive()) continue;
        if (c->awoken_) c->OnDestroy();
        // Repeated because OnDisable or OnDestroy may have started new routines or delayed calls
        // since the first pass.
        StopWorkOf(*c);
        c->EndLife();
    }
}

void Lifecycle::Retire(Component& component) {
    Component* const one = &component;
    Retire(std::span(&one, 1));
}

}  // namespace kestro::engine
