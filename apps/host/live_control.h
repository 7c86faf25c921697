#pragma once

#include "host/event_log.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::host {

class Observer;

// Drives a run from outside while it plays: the input between frames, each drawn frame, and
// when to stop. Every call comes from the run's own thread.
class LiveControl {
public:
    virtual ~LiveControl() = default;
    // The content server is up on this port.
    virtual void Started(int contentPort) = 0;
    // Hands the input for the coming frame to the module.
    virtual void BeforeFrame(engine::Engine& engine, Observer& observer, double dt) = 0;
    // The drawn screen (null when nothing is drawn) and every event so far.
    virtual void AfterFrame(engine::Engine& engine, const engine::Texture* screen, const EventLog& events) = 0;
    virtual bool StopRequested() = 0;
};

}  // namespace kestro::host
