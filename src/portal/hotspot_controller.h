#pragma once

#include <optional>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/portal/document/config_model.h"

namespace kestro::Portal {

// Turns touches on the dome into hotspot hits, by the touched texture coordinate, and keeps
// one hotspot panel open at a time.
class HotspotController : public engine::Component {
public:
    // The dome's physics layer, the only one the touch ray tests.
    static constexpr int kDomeLayer = 9;
    static constexpr int kDomeLayerMask = 1 << kDomeLayer;

    engine::Camera* cam = nullptr;
    engine::Transform* parent = nullptr;
    engine::Prefab hotspotComponent;
    engine::Ref<engine::GameObject> activeHotspotComponent;
    bool isHotspotActive = false;
    int hotspotIndex = -1;
    int prevHotspotIndex = -1;
    engine::Event<const Portal::hotspotComponent&> HotspotClicked;

    void Start() override;
    void FixedUpdate() override;

    bool DidHitHotspot(float u, float v);
    std::optional<Portal::hotspotComponent> GetHotspotData() const;
    void CloseHotspot();
    // Whether the dome is drawn at the screen point this frame, as its mask decides: from
    // outside, only through the door's opening. A touch reaches the dome only there.
    bool DomeDrawnAt(const engine::GameObject& dome, glm::vec2 point) const;

private:
    void PreloadImages();
    void OpenPanel(const glm::vec3& point);
    void FaceCamera(engine::Transform& panel) const;
};

}  // namespace kestro::Portal
