#pragma once

#include "platform/engine/engine.h"

namespace kestro::shell {

// The module as a host runs it: an engine over the platform's services with the module's
// scenes registered, started at the first scene. Stopping is destroying it.
class Module {
public:
    explicit Module(const engine::Services& services);

    void Frame(double dt) { engine_.Tick(dt); }
    // Build index of the active scene; -1 when none is loaded.
    int scene() const;
    engine::Engine& engine() { return engine_; }

private:
    engine::Engine engine_;
};

}  // namespace kestro::shell
