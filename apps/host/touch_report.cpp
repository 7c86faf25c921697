/*
 * Finds what a touch at a screen point meets on the dome, as JSON, and turns that JSON into one
 * sentence. DomeUnderPoint does the search, TouchAt wraps its result with the point, and
 * DescribeDomeHit reads the result back. The keys masked, hotspot and nearest exclude one another,
 * and their presence is what selects the sentence, so a key changed on one side must be changed on
 * the other.
 */
#include "host/touch_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kestro/platform/engine/physics.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/hotspot_controller.h"

namespace kestro::host {
namespace {

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A miss by a hair is still a miss: four places show it.
std::string Outside(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Applied to what is reported, not to what is compared: the hotspot test uses the full values, so
// 0.43218 is shown as 0.4322 but tested as it is.
double Rounded(double value) { return std::round(value * 10000.0) / 10000.0; }

}  // namespace

nlohmann::json DomeUnderPoint(engine::Scene& scene, glm::vec2 point) {
    const auto controllers = scene.FindAllOfType<Portal::HotspotController>();
    // Here nullptr becomes a JSON null, the value DescribeDomeHit reads as no dome. Only the first
    // controller found is asked.
    if (controllers.empty() || !controllers.front()->cam) return nullptr;
    // The same ray the hotspot controller casts on its next physics step.
    const engine::Ray ray = controllers.front()->cam->RayThroughScreen(point);
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, hit, engine::Physics::Infinity, Portal::HotspotController::kDomeLayerMask) ||
        !hit.collider->gameObject().HasTag("skydome"))
        return nullptr;
    const double u = hit.textureCoord.x;
    const double v = hit.textureCoord.y;
    nlohmann::json dome = {{"u", Rounded(u)}, {"v", Rounded(v)}};
    // Returns before the hotspots are looked at, so a masked point names neither a hotspot nor a
    // nearest one.
    if (!controllers.front()->DomeDrawnAt(hit.collider->gameObject(), point)) {
        dome["masked"] = true;
        return dome;
    }
    // If a link in this chain is absent the coordinate is returned alone, which is described as no
    // hotspots configured.
    const auto& config = Portal::Config::Instance;
    if (!config || !config->ConfigModel || !config->ConfigModel->portal || !config->ConfigModel->portal->hotspots)
        return dome;
    const auto& portal = *config->ConfigModel->portal;
    const double t = portal.hotspotTreshold;
    int nearest = -1;
    double nearestOutside = 0.0;
    // A square of half-width t: the point is inside when both distances are under t, so how far
    // outside it fell is the larger distance less t. The first square that holds it wins.
    for (std::size_t i = 0; i < portal.hotspots->size(); ++i) {
        const auto& h = (*portal.hotspots)[i];
        // With t 0.05, a hotspot at 0.5, 0.5 and a touch at 0.52, 0.57, the distances are 0.02 and
        // 0.07, so the touch is 0.02 outside. Exactly on the edge gives 0, which counts as
        // outside.
        const double outside = std::max(std::abs(u - h.u), std::abs(v - h.v)) - t;
        if (outside < 0.0) {
            dome["hotspot"] = i;
            dome["content"] = h.contentType.value_or("");
            return dome;
        }
        // The strict comparison keeps the earlier hotspot on a tie; -1 means none has been
        // measured yet.
        if (nearest < 0 || outside < nearestOutside) {
            nearest = static_cast<int>(i);
            nearestOutside = outside;
        }
    }
    if (nearest >= 0) {
        dome["nearest"] = nearest;
        dome["outside_by"] = Rounded(nearestOutside);
    }
    return dome;
}

nlohmann::json TouchAt(engine::Scene* scene, glm::vec2 point) {
    nlohmann::json fields = {{"point", {point.x, point.y}}};
    // Without a scene the key is left out; with a scene but no dome under the point it is present
    // and null.
    if (scene) fields["dome"] = DomeUnderPoint(*scene, point);
    return fields;
}

std::string DescribeDomeHit(const nlohmann::json& dome) {
    if (dome.is_null()) return "no dome under the point";
    std::string text = "dome u " + Fixed(dome["u"]) + " v " + Fixed(dome["v"]) + ": ";
    if (dome.value("masked", false)) return text + "not drawn there (seen only through the door), so not touched";
    if (dome.contains("hotspot"))
        return text + "hotspot " + std::to_string(dome["hotspot"].get<int>()) + " (" +
               dome["content"].get<std::string>() + ")";
    if (dome.contains("nearest"))
        return text + "no hotspot; the nearest, " + std::to_string(dome["nearest"].get<int>()) + ", is " +
               Outside(dome["outside_by"]) + " outside its square";
    return text + "no hotspots configured";
}

}  // namespace kestro::host
