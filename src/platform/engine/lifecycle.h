#pragma once

#include <span>

namespace kestro::engine {

class Component;

// The lifecycle rules, written once; every caller that wakes, enables, disables or retires a
// component goes through here.
//   Awake     once, when the component's object is first active in the hierarchy (a scene or a
//             copy being built wakes when its build ends);
//   OnEnable  after Awake, each time the component is enabled while its object is active;
//   OnDisable undoes an OnEnable (disabled, deactivated or retired);
//   OnDestroy once, when a component that woke is retired.
struct Lifecycle {
    // Awake for each component of the group that is due, then OnEnable for each that is due:
    // every Awake of the group runs before its first OnEnable.
    static void Wake(std::span<Component* const> group);
    static void Wake(Component& component);

    // OnEnable when the component is awake, enabled and active and has not had it yet.
    static void Enable(Component& component);
    // OnDisable when the component had an OnEnable that nothing undid yet.
    static void Disable(Component& component);
    // Its object went inactive: its routines end and it is disabled.
    static void Deactivate(Component& component);

    // Stops each one's routines and delayed calls and disables it, then gives each that woke
    // its OnDestroy and ends its life: every OnDisable of the group runs before its first OnDestroy.
    static void Retire(std::span<Component* const> group);
    static void Retire(Component& component);
};

}  // namespace kestro::engine
