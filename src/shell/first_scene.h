#pragma once

#include <memory>
#include <vector>

#include "kestro/platform/engine/scene.h"
#include "kestro/shell/scene_configuration.h"

namespace kestro {

// The launchable scenes: launch number 1 opens the portal scene (build index 1), 2 the hunt
// scene (build index 2). One list per process, so countdowns carry over if the first scene is
// loaded again.
const std::vector<std::shared_ptr<SceneConfiguration>>& FirstSceneRecords();

// The first scene (build index 0): warning panel, status text, camera error screen with its
// back button, the dispatcher and the client identifier writer.
void BuildFirstScene(engine::Scene& scene);

}  // namespace kestro
