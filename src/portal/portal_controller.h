#pragma once

#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/media/video_player.h"

namespace kestro::Portal {

// Plane detection and the portal's arrival: the generate flow sets the portal down without a
// plane and plays its opening (fire video, then the stone frame while the dome fades in).
class PortalController : public engine::Component {
public:
    platform::ARPlaneFinder* arPlaneManager = nullptr;
    platform::ARHitTester* arRaycaster = nullptr;
    engine::GameObject* arPortal = nullptr;
    engine::GameObject* portalPosition = nullptr;
    engine::Transform* hexParent = nullptr;
    engine::Transform* portalFire = nullptr;
    engine::Transform* skyDome = nullptr;
    engine::Transform* portalStone = nullptr;
    engine::Event<> PlaneFound;
    engine::GameObject* ARCamera = nullptr;
    engine::Transform* planelessProtal = nullptr;

    void Start() override;

    void StopPlaneTracking();
    void StartPlaneTracking();
    void Restart();
    void PlacePlanelessPortal();
    void PlacePortal();
    void AnimateInPortal();
    void FadeInPortalStone();
    void AdjustScale(float factor);
    void DebugReset();

private:
    void OnConfigReady();
    void ShowPlanelessPortal();

    platform::VideoPlayer* fireVideo_ = nullptr;
};

}  // namespace kestro::Portal
