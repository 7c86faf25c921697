/*
 * Keeps the simulated planes and passes their changes on to the scene. ARWorld applies a report to
 * planes_ at once and queues it in pending_, which ARPlaneFinder empties in Update to raise
 * planesChanged, so planes() can be ahead of what handlers have heard. Raycast filters and sorts
 * the hits set on the world, without using the screen point.
 */
#include "kestro/platform/ar/plane_detection.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "kestro/platform/engine/engine.h"

namespace kestro::platform {
namespace {

ARWorld* World() { return engine::Engine::HasCurrent() ? engine::Platform().ar : nullptr; }

// The types are bit flags: Planes (1) and FeaturePoints (2) share no bit, while All matches both
// and None neither.
bool Includes(TrackableType types, TrackableType type) {
    return (static_cast<unsigned>(types) & static_cast<unsigned>(type)) != 0;
}

}  // namespace

void ARWorld::ReportPlanesChanged(ARPlanesChange args) {
    const auto byId = [this](std::uint64_t id) {
        return std::find_if(planes_.begin(), planes_.end(), [id](const ARPlane& plane) { return plane.id == id; });
    };
    for (auto& plane : args.added) {
        // Writes the id into args itself, so the queued notification carries it. From nextId_ 1, a
        // plane with id 0 gets 1; a plane reported as 7 then moves nextId_ to 8.
        if (plane.id == 0) plane.id = nextId_;
        nextId_ = std::max(nextId_, plane.id + 1);
        if (auto it = byId(plane.id); it != planes_.end()) *it = plane;
        else planes_.push_back(plane);
    }
    for (const auto& plane : args.updated)
        if (auto it = byId(plane.id); it != planes_.end()) *it = plane;
    for (const auto& plane : args.removed)
        if (auto it = byId(plane.id); it != planes_.end()) planes_.erase(it);
    pending_.push_back(std::move(args));
}

void ARWorld::ReportNewPlanes(int count) {
    ARPlanesChange args;
    for (int i = 0; i < count; ++i) {
        // With 2 known planes and a count of 3, the centres get x = 2, 3 and 4.
        ARPlane plane;
        // Side by side on the floor, a metre apart, so hit tests can tell them apart.
        plane.center = {static_cast<float>(planes_.size() + args.added.size()), 0.0f, 0.0f};
        args.added.push_back(plane);
    }
    if (!args.added.empty()) ReportPlanesChanged(std::move(args));
}

void ARWorld::SetPlanesVisible(bool visible) {
    for (auto& plane : planes_) plane.visible = visible;
}

std::vector<ARPlanesChange> ARWorld::TakePending() { return std::exchange(pending_, {}); }

void ARPlaneFinder::SetTrackablesActive(bool active) {
    trackablesVisible_ = active;
    if (auto* world = World()) world->SetPlanesVisible(active);
}

void ARPlaneFinder::OnEnable() {
    if (auto* world = World()) world->TakePending();
}

void ARPlaneFinder::Update() {
    auto* world = World();
    if (!world) return;
    // The queue is swapped out first, so a change reported by a handler waits for the next Update.
    for (const auto& args : world->TakePending()) {
        // A handler that stops detection drops the rest of this frame's notifications.
        if (!isLive()) break;
        planesChanged.Invoke(args);
    }
}

bool ARHitTester::Raycast(const glm::vec2&, std::vector<ARHit>& hits, TrackableType types) const {
    hits.clear();
    if (auto* world = World())
        std::copy_if(world->hits().begin(), world->hits().end(), std::back_inserter(hits),
                     [types](const ARHit& hit) { return Includes(types, hit.type); });
    std::stable_sort(hits.begin(), hits.end(), [](const ARHit& a, const ARHit& b) { return a.distance < b.distance; });
    return !hits.empty();
}

}  // namespace kestro::platform
