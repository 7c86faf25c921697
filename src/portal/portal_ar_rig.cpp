#include "kestro/platform/engine/physics.h"
#include "kestro/portal/portal_scene_pieces.h"

namespace kestro::Portal::ScenePieces {
namespace {

// Where the generated portal stands: ahead of the camera (only the horizontal part is used).
constexpr glm::vec3 kPortalAhead{0.0f, 0.0f, 2.0f};
constexpr float kCameraColliderRadius = 0.1f;

}  // namespace

ArRig BuildArRig(engine::Scene& scene) {
    auto& origin = scene.CreateGameObject("AR Session Origin");
    auto& planes = origin.AttachComponent<platform::ARPlaneFinder>();
    auto& raycaster = origin.AttachComponent<platform::ARHitTester>();

    auto& camera = scene.CreateGameObject("AR Camera", &origin.transform());
    camera.tag = "MainCamera";
    camera.AttachComponent<engine::Camera>().showsCameraPicture = true;
    camera.AttachComponent<engine::SphereCollider>().radius = kCameraColliderRadius;

    auto& marker = scene.CreateGameObject("PortalPosition", &camera.transform());
    marker.transform().localPosition = kPortalAhead;

    // Sees what the AR camera sees, without the screens, into the capture texture.
    auto& capture = scene.CreateGameObject("CaptureCamera", &camera.transform());
    auto& captureCamera = capture.AttachComponent<engine::Camera>();
    captureCamera.showsCameraPicture = true;
    captureCamera.rendersUi = false;

    return {&planes, &raycaster, &camera, &marker, &captureCamera};
}

}  // namespace kestro::Portal::ScenePieces
