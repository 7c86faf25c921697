/*
 * Keeps two shader integers in step with the side of the door the camera is on. The trigger events
 * only set and clear a flag; the physics step does the work while it is set, so once the camera
 * leaves the volume the last values stay in force.
 */
#include "kestro/portal/portal_camera_controller.h"

#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/portal/tagged_material.h"

namespace kestro::Portal {

void PortalCameraController::Start() {
    LookUpMaterials();
    Apply(kStencilOutside, kCullOutside);
}

void PortalCameraController::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().HasTag("MainCamera")) isDetected = true;
}

void PortalCameraController::OnOverlapEnd(engine::Collider& other) {
    if (other.gameObject().HasTag("MainCamera")) isDetected = false;
}

void PortalCameraController::FixedUpdate() {
    if (!isDetected || !MainCamera) return;
    // The objects may carry other materials by now.
    LookUpMaterials();
    // In the door's own space the sign of y tells the side: 0.2 is outside, -0.2 inside, and
    // exactly 0 counts as inside.
    const glm::vec3 local = transform().ToLocalPoint(MainCamera->transform().position());
    if (local.y > 0.0f) Apply(kStencilOutside, kCullOutside);
    else Apply(kStencilInside, kCullInside);
}

void PortalCameraController::LookUpMaterials() {
    PortalObjMaterial = MaterialOfTagged("skydome");
    PlanePortal = MaterialOfTagged("portalplane");
}

void PortalCameraController::Apply(int stencil, int cull) {
    if (PortalObjMaterial) PortalObjMaterial->SetInt("_StencilComp", stencil);
    if (PlanePortal) PlanePortal->SetInt("_CullMode", cull);
}

}  // namespace kestro::Portal
