#pragma once

#include <memory>
#include <vector>

#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/engine/worker_pool.h"
#include "kestro/shell/portal_game_screen.h"

namespace kestro::Portal {

// Loops its frames on `icon`, 0.1 s each, until stopped.
class HintScreen : public GameScreen {
public:
    using Frames = std::vector<std::shared_ptr<engine::Texture>>;
    Frames sprites;
    // Frames still being painted on a worker: they become the sprites once done.
    std::shared_ptr<engine::WorkerJob<Frames>> paintedSprites;
    engine::Image* icon = nullptr;

    void Start() override;
    void StartAnimation();
    void StopAnimation();

private:
    engine::Routine DoAnimation();
};

}  // namespace kestro::Portal
