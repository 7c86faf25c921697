#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::platform {

struct ARPlane {
    std::uint64_t id = 0;
    glm::vec3 center{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 size{1.0f};
    bool visible = true;
};

struct ARPlanesChange {
    std::vector<ARPlane> added;
    std::vector<ARPlane> updated;
    std::vector<ARPlane> removed;
};

enum class TrackableType : unsigned { None = 0, Planes = 1, FeaturePoints = 2, All = ~0u };

struct ARHit {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    std::uint64_t planeId = 0;
    TrackableType type = TrackableType::Planes;  // what the ray hit
};

// The simulated AR service: plane events and hit results come from a scenario or a test.
class ARWorld {
public:
    // Queues a planes-changed notification; plane managers that are detecting raise it in
    // their next Update.
    void ReportPlanesChanged(ARPlanesChange args);
    // Adds `count` new planes in one notification.
    void ReportNewPlanes(int count);
    // The hits a hit test through any screen point returns from now on.
    void SetHits(std::vector<ARHit> hits) { hits_ = std::move(hits); }
    const std::vector<ARHit>& hits() const { return hits_; }

    const std::vector<ARPlane>& planes() const { return planes_; }
    // Shows or hides every current plane's visual.
    void SetPlanesVisible(bool visible);
    // Notifications not yet taken by a plane manager (taken in order, each once).
    std::vector<ARPlanesChange> TakePending();

    // The picture the AR camera sees.
    std::shared_ptr<engine::Texture> cameraPicture;

private:
    std::vector<ARPlane> planes_;
    std::vector<ARPlanesChange> pending_;
    std::vector<ARHit> hits_;
    std::uint64_t nextId_ = 1;
};

// Detection runs while the manager is enabled. Disabling it stops detection; notifications
// that arrive meanwhile are dropped.
class ARPlaneFinder : public engine::Component {
public:
    engine::Event<const ARPlanesChange&> planesChanged;
    // Shows or hides the planes' visuals.
    void SetTrackablesActive(bool active);
    bool trackablesVisible() const { return trackablesVisible_; }
    // Detection starts afresh: what arrived while stopped is dropped.
    void OnEnable() override;
    void Update() override;

private:
    bool trackablesVisible_ = true;
};

class ARHitTester : public engine::Component {
public:
    bool Raycast(const glm::vec2& screenPoint, std::vector<ARHit>& hits,
                 TrackableType types = TrackableType::All) const;
};

}  // namespace kestro::platform
