/*
 * Runs the hunt as a small state machine around NextCheckpoint, the index of the record expected
 * next. OnCheckpointScan only judges a scan and plays a clip; the index moves in
 * OnConfirmCheckpoint, reached by tapping that clip. A wrong scan disables the button and lets the
 * clip hide itself at its end, while a right one stays up for the tap. The hint, current
 * checkpoint and progress are read from the same index and the fetcher's list.
 */
#include "kestro/program/checkpoint_controller.h"

#include <algorithm>
#include <utility>

#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/program/widget_picture.h"

namespace kestro {

void CheckpointController::Awake() {
    // The first controller to wake keeps the role; a later one does not replace it.
    if (!Instance) Instance = this;
}

void CheckpointController::OnEnable() {
    // Subscribes once only: a second handler after re-enabling would make one tap advance two
    // checkpoints.
    if (std::exchange(activated_, true)) return;
    auto* button = feedbackVideoPlayer ? feedbackVideoPlayer->FindComponent<engine::Button>() : nullptr;
    if (!button) {
        engine::LogError("CheckpointController: the feedback video has no button, so no scan can be confirmed");
        return;
    }
    button->onPress.Add(*this, [this] { OnConfirmCheckpoint(); });
}

const std::vector<checkpoint>& CheckpointController::Checkpoints() const {
    // Gives the returned reference something to refer to while there is no fetcher.
    static const std::vector<checkpoint> kNone;
    return CheckpointsDataFetcher::Instance ? CheckpointsDataFetcher::Instance->Model.data : kNone;
}

// The pointer leads into the fetcher's own list, so use it at once and do not keep it across a
// change of that list.
const checkpoint* CheckpointController::Expected() const {
    const auto& list = Checkpoints();
    if (NextCheckpoint < 0 || NextCheckpoint >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(NextCheckpoint)];
}

void CheckpointController::OnCheckpointScan(const checkpoint& scanned) {
    if (!feedbackVideoPlayer) {
        engine::LogError("CheckpointController has no feedback video player; the scan is not answered");
        return;
    }
    auto* button = feedbackVideoPlayer->FindComponent<engine::Button>();
    // order_id is compared with a zero-based index: with NextCheckpoint at 2, only a record whose
    // order_id is 2 is right.
    if (scanned.order_id == NextCheckpoint) {
        engine::Log("Success");
        PlayFeedback(kRightScanClip);
        if (button) button->interactable = true;
        // A handler left from an earlier wrong scan would otherwise take this clip down before the
        // user can tap it.
        DisarmHideAtEnd();
    } else {
        PlayFeedback(kWrongScanClip);
        if (button) button->interactable = false;
        engine::Log("Airball");
        ArmHideAtEnd();
    }
}

void CheckpointController::PlayFeedback(const char* clip) {
    // The clip names begin with a slash, so they join directly onto the directory.
    feedbackVideoPlayer->url = engine::Platform().application->packagedDirectory().string() + clip;
    StartRoutine(DeplayedVideoPlay());
}

void CheckpointController::ArmHideAtEnd() {
    // Two wrong scans in a row share one subscription, as there is room for a single token to
    // remove it by.
    if (hideAtEnd_) return;
    hideAtEnd_ = feedbackVideoPlayer->reachedEnd.Add(
        *this, [this](platform::VideoPlayer& player) { HideVideoPlayer(player); });
}

void CheckpointController::DisarmHideAtEnd() {
    if (!hideAtEnd_) return;
    feedbackVideoPlayer->reachedEnd.Remove(*hideAtEnd_);
    hideAtEnd_.reset();
}

engine::Routine CheckpointController::DeplayedVideoPlay() {
    if (!feedbackVideoPlayer) co_return;
    // Held as a Ref because the routine sleeps below, and the group may be gone when it resumes.
    engine::Ref<engine::CanvasGroup> fade(feedbackVideoPlayer->FindComponent<engine::CanvasGroup>());
    if (fade) fade->alpha = 0.0f;
    feedbackVideoPlayer->gameObject().SetActive(true);
    feedbackVideoPlayer->Play();
    co_await engine::WaitSeconds{kFadeInDelay};
    if (fade) engine::FadeCanvasGroup(*fade, 1.0f, kFadeIn);
}

void CheckpointController::TakeDownFeedback() {
    if (!feedbackVideoPlayer) return;
    feedbackVideoPlayer->Stop();
    feedbackVideoPlayer->gameObject().SetActive(false);
}

void CheckpointController::HideVideoPlayer(platform::VideoPlayer&) {
    TakeDownFeedback();
    GamedayProgram::FadeWidgetPicture(ghostImage, 1.0f, kGhostFade);
}

void CheckpointController::OnConfirmCheckpoint() {
    // Also ensures that the list has at least one record, so count - 1 further down is a valid
    // index.
    if (!Expected()) {
        engine::LogWarning("No checkpoint at position " + std::to_string(NextCheckpoint) +
                           " of the checkpoint list: the scan is not counted");
        TakeDownFeedback();
        return;
    }
    ++NextCheckpoint;
    TakeDownFeedback();
    const auto& list = Checkpoints();
    const int count = static_cast<int>(list.size());
    if (NextCheckpoint < count) {
        // A copy, so handlers keep a valid record even if they cause the feed's list to change.
        const checkpoint next = list[static_cast<std::size_t>(NextCheckpoint)];
        if (CheckpointCollected.HasHandlers()) CheckpointCollected.Invoke(next);
        return;
    }
    // With 8 checkpoints, confirming the one at index 7 makes NextCheckpoint 8. Handlers of this
    // event run while it is 8 and nothing is expected; it then returns to 7 so that the last
    // record can be announced.
    if (ScavengerHuntComplete.HasHandlers()) ScavengerHuntComplete.Invoke();
    NextCheckpoint = count - 1;
    const checkpoint last = list[static_cast<std::size_t>(NextCheckpoint)];
    if (LastCheckPointCollected.HasHandlers()) LastCheckPointCollected.Invoke(last);
}

std::string CheckpointController::GetHint() const {
    const checkpoint* expected = Expected();
    return expected ? expected->clue_text : std::string();
}

std::optional<checkpoint> CheckpointController::GetCurrentCheckpoint() const {
    const checkpoint* expected = Expected();
    return expected ? std::optional<checkpoint>(*expected) : std::nullopt;
}

CheckpointProgressModel CheckpointController::GetCheckpointProgressData() const {
    const auto& list = Checkpoints();
    CheckpointProgressModel model;
    model.ProgressLabel = std::to_string(NextCheckpoint) + "/" + std::to_string(list.size());
    model.LockedTex = lockedTex;
    const auto& lookup = GamedayProgram::ImageDownloader::UltimateHeadshotLookup;
    // Keeps the loop within the list if the feed now holds fewer records than were passed.
    const int passed = std::min(NextCheckpoint, static_cast<int>(list.size()));
    for (int i = 0; i < passed; ++i) {
        const auto found = lookup.find(list[static_cast<std::size_t>(i)].icon);
        if (found != lookup.end()) model.UnlockedIcons.push_back(found->second);
    }
    return model;
}

}  // namespace kestro
