/*
 * Brings the portal into the scene and plays its opening as a chain of callbacks. Start turns
 * plane tracking off and subscribes to the configuration, which gives the fire video its address.
 * PlacePlanelessPortal sets the pose, scales and renderers and ends in AnimateInPortal: the
 * prepared video plays, and its end starts FadeInPortalStone, which swaps fire for stone while the
 * dome's opacity rises. PlacePortal is a separate path that stands arPortal at a ray hit, without
 * this opening.
 */
#include "kestro/portal/portal_controller.h"

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kestro/images/float_text.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/vector_text.h"

namespace kestro::Portal {
namespace {

// Null runs through: a missing transform or renderer gives null here and in FirstMaterialOf, so
// callers test only the result.
engine::Renderer* RendererOf(engine::Transform* transform) {
    return transform ? transform->gameObject().FindComponent<engine::Renderer>() : nullptr;
}

std::shared_ptr<engine::Material> FirstMaterialOf(engine::Transform* transform) {
    auto* renderer = RendererOf(transform);
    return renderer ? renderer->material() : nullptr;
}

// The heading part of a rotation: its turn about the vertical axis alone.
glm::quat Heading(const glm::quat& rotation) {
    // Dropping x and z and normalising keeps the turn about y. A 90 degree turn with a 60 degree
    // tilt has w = y = 0.612; divided by the length 0.866 both become 0.707, the plain 90 degree
    // turn.
    const glm::quat heading(rotation.w, 0.0f, rotation.y, 0.0f);
    const float length = glm::length(heading);
    // Looking straight up or down leaves no heading to keep.
    return length > 1e-6f ? heading / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

std::string VectorText(const glm::vec3& v) {
    return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
}

}  // namespace

void PortalController::Start() {
    if (auto* stone = RendererOf(portalStone)) stone->SetEnabled(false);
    fireVideo_ = portalFire ? portalFire->gameObject().FindComponent<platform::VideoPlayer>() : nullptr;
    if (Config::Instance) Config::Instance->ConfigReady.Add(*this, [this] { OnConfigReady(); });
    StopPlaneTracking();
    // Passes on each reported plane change, not just the first; a handler that should act once
    // must remember that itself, as PortalMediator::OnPlaneFound does.
    arPlaneManager->planesChanged.Add(*this, [this](const platform::ARPlanesChange&) {
        if (PlaneFound.HasHandlers()) PlaneFound.Invoke();
    });
}

void PortalController::OnConfigReady() {
    const std::string anim = Config::Instance->ConfigModel->portal->portalAnim.value_or("");
    engine::Log(anim);
    if (!fireVideo_) return;
    fireVideo_->url = anim;
    fireVideo_->namedByPublicDocument = Config::NamesFromPublicAddress();
}

void PortalController::StopPlaneTracking() { arPlaneManager->SetEnabled(false); }

void PortalController::StartPlaneTracking() { arPlaneManager->SetEnabled(true); }

void PortalController::Restart() { StartPlaneTracking(); }

void PortalController::PlacePlanelessPortal() {
    if (!Config::Instance || !Config::Instance->ConfigModel) {
        engine::LogError("The portal cannot be placed before its configuration has arrived");
        return;
    }
    const Portal::portal& config = *Config::Instance->ConfigModel->portal;
    // The marker hangs 2 units ahead of the camera and swings with its tilt, so only x and z are
    // taken and the portal stands at world height 0. Looking 60 degrees down puts it 2 * cos 60 =
    // 1 unit away horizontally.
    const glm::vec3 marker = portalPosition->transform().position();
    planelessProtal->SetPosition({marker.x, 0.0f, marker.z});
    planelessProtal->SetRotation(Heading(ARCamera->transform().rotation()));

    // A text that yields no vector leaves that part of the transform as it was; the others are
    // still applied.
    if (auto scale = ReadVectorText(config.hexParentScaleVector, "portal.hexParentScaleVector"))
        hexParent->localScale = *scale;
    if (auto euler = ReadVectorText(config.hexParentRotationVector, "portal.hexParentRotationVector"))
        hexParent->SetLocalEulerAngles(*euler);
    if (auto position = ReadVectorText(config.hexParentPosition, "portal.hexParentPosition"))
        hexParent->localPosition = *position;

    ShowPlanelessPortal();

    if (auto scale = ReadVectorText(config.skydomeScale, "portal.skydomeScale")) skyDome->localScale = *scale;
    if (auto euler = ReadVectorText(config.skydomeRotation, "portal.skydomeRotation"))
        skyDome->SetLocalEulerAngles(*euler);

    AnimateInPortal();
}

// The planeless portal stays active from the scene start, so that the dome and the door take
// part in the start-up; hidden, its renderers and colliders are off. The stone's and the fire's
// renderers belong to the opening animation.
void PortalController::ShowPlanelessPortal() {
    auto& portal = planelessProtal->gameObject();
    for (auto* renderer : portal.FindComponentsBelow<engine::Renderer>(true))
        if (&renderer->transform() != portalStone && &renderer->transform() != portalFire) renderer->SetEnabled(true);
    for (auto* collider : portal.FindComponentsBelow<engine::Collider>(true)) collider->SetEnabled(true);
}

void PortalController::PlacePortal() {
    auto* camera = ARCamera->FindComponent<engine::Camera>();
    const glm::vec2 centre(static_cast<float>(camera->pixelWidth()) * 0.5f,
                           static_cast<float>(camera->pixelHeight()) * 0.5f);
    std::vector<platform::ARHit> hits;
    if (!arRaycaster->Raycast(centre, hits, platform::TrackableType::All) || hits.empty()) return;
    // The empty check above matters here: min_element over no hits would return end(), which must
    // not be dereferenced.
    const auto nearest = *std::min_element(hits.begin(), hits.end(),
                                           [](const auto& a, const auto& b) { return a.distance < b.distance; });

    auto& portal = arPortal->transform();
    portal.SetPosition(nearest.position);
    portal.SetRotation(nearest.rotation);
    portal.SetUp(nearest.rotation * glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 cameraPosition = ARCamera->transform().position();
    // The target takes the hit's own height, so on a level surface the portal turns to the camera
    // without tipping: with the camera at height 1.5 and the hit at 0, it looks at a point at
    // height 0.
    portal.LookAt({cameraPosition.x, nearest.position.y, cameraPosition.z}, portal.up());
    arPortal->SetActive(true);
}

void PortalController::AnimateInPortal() {
    if (!fireVideo_) {
        engine::LogError("The portal fire has no video player; the portal cannot open");
        return;
    }
    // Both handlers are added before Prepare is called, so that neither event can pass unheard.
    fireVideo_->becameReady.Add(*this, [this](platform::VideoPlayer& player) {
        player.Play();
        engine::TweenValue(0.0f, 1.0f, 0.0, nullptr).SetTarget(*this).OnComplete([this] {
            if (auto* fire = RendererOf(portalFire)) fire->SetEnabled(true);
        });
    });
    fireVideo_->reachedEnd.Add(*this, [this](platform::VideoPlayer& player) {
        FadeInPortalStone();
        player.Stop();
    });
    fireVideo_->Prepare();
}

void PortalController::FadeInPortalStone() {
    // The target stops the tween before an update can reach a destroyed controller.
    engine::TweenValue(0.0f, 1.0f, 1.0,
                       [this](float value) {
                           // Both switches repeat on every update and change nothing after the
                           // first. With OutQuad the dome comes in fast and then settles: halfway
                           // through the second its opacity is 1 - 0.5 * 0.5 = 0.75.
                           if (auto* fire = RendererOf(portalFire)) fire->SetEnabled(false);
                           if (auto* stone = RendererOf(portalStone)) stone->SetEnabled(true);
                           if (auto dome = FirstMaterialOf(skyDome)) dome->SetFloat("_Opacity", value);
                       })
        .SetEase(engine::Ease::OutQuad)
        .SetTarget(*this);
}

void PortalController::AdjustScale(float factor) {
    auto& portal = arPortal->transform();
    // The factor is added, not multiplied: 0.1 takes a scale of 1 to 1.1 and one of 2 to 2.1, and
    // a negative value shrinks.
    portal.localScale += glm::vec3(factor);
    engine::Log("Portal scale " + VectorText(portal.localScale));
}

void PortalController::DebugReset() {
    if (auto stone = FirstMaterialOf(portalStone)) stone->SetColor("_Color", {1.0f, 1.0f, 1.0f, 0.0f});
    // The replayed opening raises this from 0 again once the fire video ends.
    if (auto dome = FirstMaterialOf(skyDome)) dome->SetFloat("_Opacity", 0.0f);
    AnimateInPortal();
}

}  // namespace kestro::Portal
