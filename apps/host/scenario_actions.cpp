#include "host/scenario_actions.h"

#include <glm/gtc/quaternion.hpp>

#include "host/observer.h"
#include "platform/ar/image_tracking.h"
#include "platform/ar/plane_detection.h"
#include "platform/engine/application.h"
#include "platform/engine/rendering.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_pointer.h"
#include "platform/storage/key_value_store.h"

namespace host {
namespace {

engine::Camera* ArCamera(engine::Scene& scene) {
    for (auto* camera : scene.FindObjectsOfType<engine::Camera>())
        if (camera->showsCameraPicture) return camera;
    return nullptr;
}

glm::vec2 ScreenSize(const engine::Services& platform) {
    const auto* app = platform.application;
    return app ? glm::vec2(app->screenWidth(), app->screenHeight()) : glm::vec2(0.0f);
}

}  // namespace

void ApplyEvent(engine::Engine& engine, const ScenarioEvent& e, Observer& observer) {
    auto& platform = engine.services();
    engine::Scene* scene = engine.activeScene();
    nlohmann::json fields = nlohmann::json::object();
    std::string outcome = "done";
    if (e.action == "planes_changed") {
        platform.ar->ReportNewPlanes(e.count);
        fields["count"] = e.count;
    } else if (e.action == "hit") {
        engine::ARRaycastHit hit;
        hit.position = e.position;
        hit.rotation = engine::QuatFromEuler(e.euler);
        hit.distance = e.distance;
        platform.ar->SetHits({hit});
        fields["position"] = {e.position.x, e.position.y, e.position.z};
    } else if (e.action == "press") {
        fields["control"] = e.control;
        engine::GameObject* go = scene ? scene->Find(e.control) : nullptr;
        auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
        if (!button) outcome = "no active control of that name";
        else outcome = engine::PressThroughScreen(*scene, ScreenSize(platform), *button).Describe();
    } else if (e.action == "touch") {
        engine.input().SetPointer(true, e.point);
        fields["point"] = {e.point.x, e.point.y};
        // What the finger lands on, as the user sees it: a control, another element, or the scene.
        const engine::GameObject* hit = scene ? engine::UiElementAt(*scene, ScreenSize(platform), e.point) : nullptr;
        const engine::Button* control = engine::ButtonAt(hit);
        fields["on"] = control ? control->gameObject().name : hit ? hit->name : "the scene behind the screens";
        fields["for"] = e.holdFor;
    } else if (e.action == "camera") {
        auto* camera = scene ? ArCamera(*scene) : nullptr;
        if (!camera) outcome = "no AR camera in this scene";
        else {
            camera->transform().SetPosition(e.position);
            camera->transform().SetEulerAngles(e.euler);
        }
        fields["position"] = {e.position.x, e.position.y, e.position.z};
        fields["euler"] = {e.euler.x, e.euler.y, e.euler.z};
    } else if (e.action == "marker_found" || e.action == "marker_lost") {
        fields["slot"] = e.slot;
        auto targets = scene ? scene->FindObjectsOfType<engine::ImageTargetController>(true)
                             : std::vector<engine::ImageTargetController*>{};
        if (e.slot < 0 || e.slot >= static_cast<int>(targets.size())) outcome = "no target slot of that index";
        else {
            auto& target = *targets[static_cast<std::size_t>(e.slot)];
            const bool raised = e.action == "marker_found" ? platform.tracking->ReportFound(target)
                                                           : platform.tracking->ReportLost(target);
            if (!raised) outcome = "the kit could not report it (target not loaded or not started)";
        }
    } else if (e.action == "key") {
        engine.input().PressKey(engine::KeyCode::Escape);
        fields["key"] = e.key;
    } else if (e.action == "set_key") {
        fields["key"] = e.key;
        if (const auto* text = std::get_if<std::string>(&e.value)) platform.store->SetString(e.key, *text);
        else platform.store->SetInt(e.key, std::get<int>(e.value));
    }
    fields["outcome"] = outcome;
    observer.OnAction(engine, e.action, fields);
}

}  // namespace host
