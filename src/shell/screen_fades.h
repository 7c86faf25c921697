#pragma once

#include <functional>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/ui.h"

// The show and hide steps both screen bases share.
namespace kestro::ScreenFades {

inline constexpr double kFadeSeconds = 0.5;

// The canvas group on the screen's own object; when there is none, logs and keeps `stored`.
engine::CanvasGroup* FindCanvasGroup(const engine::Component& screen, engine::CanvasGroup* stored);

// Fades the group's alpha over 0.5 s and switches its input at once, so a shown screen takes
// touches from the first frame and a hidden one lets them through while it fades. The
// completion runs only while `screen` is alive.
void Fade(engine::CanvasGroup& group, float alpha, const engine::Object& screen, std::function<void()> onComplete);

template <class Screen>
void Show(Screen& screen) {
    screen.screenCG = FindCanvasGroup(screen, screen.screenCG);
    if (!screen.screenCG) return;
    Fade(*screen.screenCG, 1.0f, screen, [&screen] {
        if (screen.ShowScreenComplete) screen.ShowScreenComplete();
    });
}

template <class Screen>
void Hide(Screen& screen) {
    if (!screen.screenCG) return;
    Fade(*screen.screenCG, 0.0f, screen, [&screen] {
        if (screen.HideScreenComplete) screen.HideScreenComplete();
    });
}

}  // namespace kestro::ScreenFades
