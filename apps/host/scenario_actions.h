#pragma once

#include "host/scenario.h"
#include "kestro/platform/engine/engine.h"

namespace kestro::host {

class Observer;

// Carries out one scenario event on the running module (between frames).
void ApplyEvent(engine::Engine& engine, const ScenarioEvent& event, Observer& observer);

}  // namespace kestro::host
