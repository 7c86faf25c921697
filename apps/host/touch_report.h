#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "kestro/platform/engine/scene.h"

namespace kestro::host {

// What lies under a screen point for a touch: the dome's texture coordinate and the hotspot
// whose square holds it, or the nearest hotspot and how far outside its square the point fell;
// only the coordinate and "masked" where the dome is not drawn there (outside the door's
// opening, from outside). Empty when the scene has no dome under the point.
nlohmann::json DomeUnderPoint(engine::Scene& scene, glm::vec2 point);

// The fields of a touch event at a screen point: the point, and the dome under it when the
// scene has one.
nlohmann::json TouchAt(engine::Scene* scene, glm::vec2 point);

// One line for the account: "dome u 0.512 v 0.433: hotspot 1 (video)".
std::string DescribeDomeHit(const nlohmann::json& dome);

}  // namespace kestro::host
