#pragma once

#include <functional>

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/shell/game_screen.h"

namespace kestro {

// The camera view's screen, with a pop-up that shows the hint of the checkpoint expected next.
class CameraScreen : public GameScreen {
public:
    engine::GameObject* hintPopUp = nullptr;
    engine::Button* showHint = nullptr;
    engine::Text* hintText = nullptr;
    engine::Image* hintImage = nullptr;
    std::function<void(bool)> OnClickHint;
    // Told true when the pop-up opens and false when it closes.
    std::function<void(bool)> OnHintSetActive;

    void ShowHint();
    void HideHint();
};

}  // namespace kestro
