#pragma once

#include "kestro/platform/engine/scene.h"

namespace kestro::Portal {

// The portal scene (build index 1): the AR rig, the portal model with its dome, the screens
// and widgets, the hotspot panel template and the components that run them.
void BuildPortalScene(engine::Scene& scene);

}  // namespace kestro::Portal
