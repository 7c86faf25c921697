#pragma once

#include <optional>

#include "kestro/platform/engine/engine.h"

namespace kestro::shell {

// The module's front door: an engine over the platform's services (the data directory is the
// application's) with the module's scenes registered. Start loads the first scene; frames run
// until Stop, which tears the scenes down. Backends stay behind the services' interfaces.
class Module {
public:
    explicit Module(const engine::Services& platform);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Loads the first scene now; hooks added to engine() before it see that scene load.
    void Start();
    // Runs one frame of dt seconds; nothing after Stop. An error thrown through the frame is
    // logged and the module quits to the host.
    void Frame(double dt);
    // Ends the module; later frames do nothing. Safe to call more than once.
    void Stop();
    bool running() const { return engine_.has_value(); }
    // Build index of the active scene; -1 before the start or after the stop.
    int scene() const;
    // The running engine; only while running().
    engine::Engine& engine() { return *engine_; }

private:
    std::optional<engine::Engine> engine_;
};

}  // namespace kestro::shell
