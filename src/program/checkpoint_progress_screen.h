#pragma once

#include <vector>

#include "kestro/platform/engine/ui.h"
#include "kestro/program/checkpoint_progress_model.h"
#include "kestro/shell/game_screen.h"

namespace kestro {

// Shows the found checkpoints as icons on a fixed row of slots and a bar.
class CheckpointProgressScreen : public GameScreen {
public:
    // At least kIconSlots; each slot's first child is its found mark, off until it shows a
    // found checkpoint.
    std::vector<engine::RawImage*> icons;
    engine::Text* label = nullptr;
    engine::Image* progressBar = nullptr;

    static constexpr int kIconSlots = 12;

    // Does nothing without a model. Icons beyond the slots are not shown; the bar is then full.
    void SetModel(const CheckpointProgressModel* model);
};

}  // namespace kestro
