/*
 * Opens and closes the hint pop-up and reports each change through OnHintSetActive. Without a
 * controller the pop-up still opens, with the text it already had.
 */
#include "kestro/program/camera_screen.h"

#include "kestro/platform/engine/log.h"
#include "kestro/program/checkpoint_controller.h"

namespace kestro {

void CameraScreen::ShowHint() {
    // The text is set before the pop-up is activated, so it opens with the current clue.
    if (!CheckpointController::Instance)
        engine::LogError("CameraScreen: no CheckpointController in the scene, so there is no hint to show");
    else if (hintText) hintText->text = CheckpointController::Instance->GetHint();
    if (hintPopUp) hintPopUp->SetActive(true);
    if (OnHintSetActive) OnHintSetActive(true);
}

void CameraScreen::HideHint() {
    if (hintPopUp) hintPopUp->SetActive(false);
    if (OnHintSetActive) OnHintSetActive(false);
}

}  // namespace kestro
