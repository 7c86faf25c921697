#pragma once

#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::host {

// A debug overlay for authors: outlines every configured hotspot's square (u and v plus or
// minus the threshold) where it lies on the dome, as the AR camera sees it, on a drawn frame.
// Does nothing in a scene without a dome or before the portal document has arrived.
void DrawHotspotSquares(const engine::Scene& scene, engine::Texture& frame);

}  // namespace kestro::host
