#pragma once

#include "kestro/platform/engine/scene.h"

namespace kestro::GamedayProgram {

// Target slots of the hunt scene: as many markers as it can track at once.
inline constexpr int kHuntTargetSlots = 5;

// Assembles the hunt scene (build index 2): configuration and feeds, texture cache, analytics
// bridge, the tracking kit's session, camera and tracker, the target slots, the onboarding and
// hunt screens, the checkpoint progression, the controller and the languages.
void BuildHuntScene(engine::Scene& scene);

}  // namespace kestro::GamedayProgram
