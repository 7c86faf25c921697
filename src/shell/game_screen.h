#pragma once

#include <functional>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/ui.h"

namespace kestro {

// A full-screen panel shown and hidden through its callback lists, with 0.5 s fades of its
// canvas group. This base attaches its own show and hide handlers once, when created.
class GameScreen : public engine::Component {
public:
    engine::CanvasGroup* screenCG = nullptr;
    engine::Event<> ShowScreen;
    engine::Event<> HideScreen;
    std::function<void()> ShowScreenComplete;
    std::function<void()> HideScreenComplete;

    void Awake() override;

protected:
    void OnShowScreen();
    void OnHideScreen();
};

}  // namespace kestro
