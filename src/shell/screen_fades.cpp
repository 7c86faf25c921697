/*
 * Looks up a screen's canvas group and runs its alpha tween; input follows the target alpha, not
 * the tween's progress.
 */
#include "kestro/shell/screen_fades.h"

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/tween.h"

namespace kestro::ScreenFades {

engine::CanvasGroup* FindCanvasGroup(const engine::Component& screen, engine::CanvasGroup* stored) {
    if (auto* group = screen.FindComponent<engine::CanvasGroup>()) return group;
    engine::Log("<color=yellow>Screen does not have canvasgroup</color>");
    return stored;
}

void Fade(engine::CanvasGroup& group, float alpha, const engine::Object& screen, std::function<void()> onComplete) {
    engine::FadeCanvasGroup(group, alpha, kFadeSeconds).OnComplete(screen, std::move(onComplete));
    // Any target above zero counts as shown: Show passes 1.0 and turns input on, Hide passes 0.0
    // and turns it off.
    const bool shown = alpha > 0.0f;
    group.interactable = shown;
    group.catchesPointer = shown;
}

}  // namespace kestro::ScreenFades
