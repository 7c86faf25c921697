/*
 * Paints a progress snapshot onto the slots, label and bar. Every slot is first reset to the
 * locked picture, then the leading ones are overwritten with found icons.
 */
#include "kestro/program/checkpoint_progress_screen.h"

#include <algorithm>

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/transform.h"

namespace kestro {

void CheckpointProgressScreen::SetModel(const CheckpointProgressModel* model) {
    if (!model) return;
    if (label) label->text = model->ProgressLabel;
    const int slots = std::min(kIconSlots, static_cast<int>(icons.size()));
    for (int i = 0; i < slots; ++i)
        if (icons[static_cast<std::size_t>(i)]) icons[static_cast<std::size_t>(i)]->texture = model->LockedTex;
    // Limited by both the slots and the icons, so neither list is read past its end.
    const int shown = std::min(slots, static_cast<int>(model->UnlockedIcons.size()));
    for (int i = 0; i < shown; ++i) {
        engine::RawImage* icon = icons[static_cast<std::size_t>(i)];
        if (!icon) continue;
        icon->texture = model->UnlockedIcons[static_cast<std::size_t>(i)];
        if (engine::Transform* foundMark = icon->transform().GetChild(0)) foundMark->gameObject().SetActive(true);
    }
    // Counts icons in the model rather than widgets filled: 9 icons give 9 / 12 = 0.75.
    const int unlocked = std::min(kIconSlots, static_cast<int>(model->UnlockedIcons.size()));
    if (progressBar) progressBar->fillAmount = static_cast<float>(unlocked) / static_cast<float>(kIconSlots);
}

}  // namespace kestro
