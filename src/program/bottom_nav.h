#pragma once

#include <functional>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/ui.h"

namespace kestro {

// The hunt's navigation bar: tells its users which of its three buttons was pressed.
class BottomNav : public engine::Component {
public:
    engine::Button* leaderboard = nullptr;
    engine::Button* camera = nullptr;
    engine::Button* checkpoints = nullptr;
    engine::Image* cameraImage = nullptr;
    engine::Image* checkpointsImage = nullptr;
    std::function<void()> OnClickLeaderboard;
    std::function<void()> OnClickCamera;
    std::function<void()> OnClickCheckpoint;

    void Awake() override;
};

}  // namespace kestro
