/*
 * Finds a slot's parts by child position, searching afresh on each call and giving null once a
 * part is absent, so callers have to test every result.
 */
#include "kestro/program/target_slot.h"

#include "kestro/platform/engine/transform.h"

namespace kestro::GamedayProgram {
namespace {

// Positions in the scene's child order; reordering the children breaks these lookups. Child 1 is
// left out because it is reached through TrackableImage.
constexpr int kVideoHolder = 0;
constexpr int kModelAnchor = 2;

}  // namespace

engine::GameObject* TargetSlot::videoHolder() const {
    engine::Transform* holder = transform().GetChild(kVideoHolder);
    return holder ? &holder->gameObject() : nullptr;
}

platform::VideoPlayer* TargetSlot::holderVideoPlayer() const {
    engine::GameObject* holder = videoHolder();
    return holder ? holder->FindComponent<platform::VideoPlayer>() : nullptr;
}

engine::RawImage* TargetSlot::videoSurface() const {
    engine::GameObject* holder = videoHolder();
    engine::Transform* surface = holder ? holder->transform().GetChild(0) : nullptr;
    return surface ? surface->gameObject().FindComponent<engine::RawImage>() : nullptr;
}

engine::Transform* TargetSlot::modelAnchor() const { return transform().GetChild(kModelAnchor); }

}  // namespace kestro::GamedayProgram
