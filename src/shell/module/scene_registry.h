#pragma once

#include "platform/engine/engine.h"

namespace kestro::shell {

inline constexpr int kFirstScene = 0;
inline constexpr int kPortalScene = 1;
inline constexpr int kHuntScene = 2;

// The module's scenes by build index: the first scene, the portal and the hunt.
void RegisterScenes(engine::Engine& engine);
const char* SceneName(int buildIndex);

}  // namespace kestro::shell
