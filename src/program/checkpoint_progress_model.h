#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro {

// One snapshot of the hunt's progress for the progress screen.
struct CheckpointProgressModel {
    // Checkpoints passed and checkpoints in all, as "3/8".
    std::string ProgressLabel;
    // Icons of the passed checkpoints that the texture cache holds, in hunt order.
    std::vector<std::shared_ptr<engine::Texture>> UnlockedIcons;
    std::shared_ptr<engine::Texture> LockedTex;
};

}  // namespace kestro
