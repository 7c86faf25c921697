/*
 * Carries out one scenario event on the engine and reports it to the observer. ApplyEvent prepares
 * an empty JSON object and the outcome "done", and std::visit picks the ActionRunner overload for
 * the type the action holds. That overload calls the engine or a service and writes through
 * references into both locals. The observer is told afterwards, so an action that could not be
 * carried out is still recorded, with an outcome that says why.
 */
#include "host/scenario_actions.h"

#include <glm/gtc/quaternion.hpp>

#include "host/observer.h"
#include "host/touch_report.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/ui_pointer.h"
#include "kestro/platform/storage/key_value_store.h"

namespace kestro::host {
namespace {

glm::vec2 ScreenSize(const engine::Services& platform) {
    const auto* app = platform.application;
    return app ? glm::vec2(app->screenWidth(), app->screenHeight()) : glm::vec2(0.0f);
}

// Every action is carried out here, each by its own overload.
struct ActionRunner {
    engine::Engine& engine;
    engine::Services& platform;
    engine::Scene* scene;
    // Both references point at locals of ApplyEvent, so a runner must not be kept beyond the
    // std::visit that uses it.
    nlohmann::json& fields;
    std::string& outcome;

    void operator()(const PlanesChanged& a) {
        platform.ar->ReportNewPlanes(a.count);
        fields["count"] = a.count;
    }
    void operator()(const Hit& a) {
        platform::ARHit hit;
        hit.position = a.position;
        hit.rotation = engine::QuatFromEuler(a.euler);
        hit.distance = a.distance;
        platform.ar->SetHits({hit});
        fields["position"] = {a.position.x, a.position.y, a.position.z};
    }
    void operator()(const Press& a) {
        fields["control"] = a.control;
        // The text returned here replaces "done" whatever it is, so PressControlNamed alone
        // decides how a press is reported.
        outcome = engine::PressControlNamed(scene, ScreenSize(platform), a.control);
    }
    void operator()(const Touch& a) {
        // The pointer stays down after this call; RunScenario lifts it at the first frame that
        // starts holdFor seconds later or after.
        engine.input().SetPointer(true, a.point);
        // This assignment replaces the whole object, so "for" and "on" have to be added after it.
        fields = TouchAt(scene, a.point);
        fields["for"] = a.holdFor;
        // What the finger lands on, as the user sees it: a control or another element; absent when
        // the touch goes through the screens to the scene.
        const engine::GameObject* hit = scene ? engine::UiElementAt(*scene, ScreenSize(platform), a.point) : nullptr;
        // A button found for the element wins over the element itself, so the name reported may
        // belong to another object than the one hit.
        if (const engine::Button* control = engine::ButtonAt(hit)) fields["on"] = control->gameObject().name;
        else if (hit) fields["on"] = hit->name;
    }
    void operator()(const CameraMove& a) {
        auto* camera = scene ? engine::FindArCamera(*scene) : nullptr;
        if (!camera) outcome = "no AR camera in this scene";
        else {
            camera->transform().SetPosition(a.position);
            camera->transform().SetEulerAngles(a.euler);
        }
        fields["position"] = {a.position.x, a.position.y, a.position.z};
        fields["euler"] = {a.euler.x, a.euler.y, a.euler.z};
    }
    void operator()(const MarkerFound& a) { Marker(a.slot, true); }
    void operator()(const MarkerLost& a) { Marker(a.slot, false); }
    void operator()(const BackKey&) {
        engine.input().PressKey(engine::KeyName::Escape);
        fields["key"] = "back";
    }
    void operator()(const SetKey& a) {
        fields["key"] = a.key;
        // The value is a string or an int; std::get would throw for any other alternative.
        if (const auto* text = std::get_if<std::string>(&a.value)) platform.store->SetString(a.key, *text);
        else platform.store->SetInt(a.key, std::get<int>(a.value));
    }

    void Marker(int slot, bool found) {
        fields["slot"] = slot;
        auto targets = scene ? scene->FindAllOfType<platform::ImageTargetController>(true)
                             : std::vector<platform::ImageTargetController*>{};
        // Slots count from zero in the order FindAllOfType returns them: with two targets, slot 2
        // is refused. The negative test has to precede the cast to size_t, which would turn -1
        // into a huge index. Without a scene the list is empty and no slot is valid.
        if (slot < 0 || slot >= static_cast<int>(targets.size())) {
            outcome = "no target slot of that index";
            return;
        }
        auto& target = *targets[static_cast<std::size_t>(slot)];
        const bool raised = found ? platform.tracking->ReportFound(target) : platform.tracking->ReportLost(target);
        if (!raised) outcome = "the kit could not report it (target not loaded or not started)";
    }
};

}  // namespace

void ApplyEvent(engine::Engine& engine, const ScenarioEvent& e, Observer& observer) {
    nlohmann::json fields = nlohmann::json::object();
    std::string outcome = "done";
    std::visit(ActionRunner{engine, engine.services(), engine.activeScene(), fields, outcome}, e.action);
    fields["outcome"] = outcome;
    observer.OnAction(engine, ActionName(e.action), fields);
}

}  // namespace kestro::host
