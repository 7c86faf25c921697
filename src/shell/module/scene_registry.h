#pragma once

#include "kestro/platform/engine/engine.h"
#include "kestro/scenes.h"

namespace kestro::shell {

using kestro::kFirstScene;
using kestro::kHuntScene;
using kestro::kPortalScene;

// The module's scenes by build index: the first scene, the portal and the hunt.
void RegisterScenes(engine::Engine& engine);
const char* SceneName(int buildIndex);

}  // namespace kestro::shell
