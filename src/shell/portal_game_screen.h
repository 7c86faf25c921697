#pragma once

#include <functional>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::Portal {

// The portal scene's screen base: like kestro::GameScreen, but its show and hide handlers are
// attached while it is enabled and removed when it is disabled.
class GameScreen : public engine::Component {
public:
    engine::CanvasGroup* screenCG = nullptr;
    engine::Event<> ShowScreen;
    engine::Event<> HideScreen;
    std::function<void()> ShowScreenComplete;
    std::function<void()> HideScreenComplete;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnShowScreen();
    void OnHideScreen();

private:
    engine::Event<>::Token showToken_ = 0;
    engine::Event<>::Token hideToken_ = 0;
    bool attached_ = false;
};

}  // namespace kestro::Portal
