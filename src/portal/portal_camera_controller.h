#pragma once

#include <memory>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/material.h"

namespace kestro::Portal {

// Sits on the door: while the camera is inside the door's trigger volume it tells, at every
// physics step, which side of the door the camera is on, and sets the dome's stencil test and
// the door plane's culling to match (outside: the dome only through the door; inside: the dome
// everywhere but the door).
class PortalCameraController : public engine::Component {
public:
    static constexpr int kStencilOutside = 3;  // pass when equal
    static constexpr int kStencilInside = 6;   // pass when not equal
    static constexpr int kCullOutside = 2;     // cull back faces
    static constexpr int kCullInside = 1;      // cull front faces

    engine::GameObject* MainCamera = nullptr;
    std::shared_ptr<engine::Material> PortalObjMaterial;
    std::shared_ptr<engine::Material> PlanePortal;
    bool isDetected = false;

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnOverlapEnd(engine::Collider& other) override;

private:
    void LookUpMaterials();
    void Apply(int stencil, int cull);
};

}  // namespace kestro::Portal
