#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/images/gameday_server_load_image.h"
#include "kestro/net/checkpoints_data_fetcher.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/program/checkpoint_progress_model.h"

namespace kestro {

// The scavenger hunt: checkpoints must be scanned in the order of the checkpoints feed. A
// scan is judged against the checkpoint expected next and answered with a feedback clip; a
// right scan counts once the user taps its clip. Serves the hint and the progress snapshot.
//
// Until the feed has a record at NextCheckpoint (before it has arrived, say) there is no
// expected checkpoint: the hint is empty, there is no current checkpoint, and a confirming
// tap only takes the clip down, without advancing or announcing anything.
class CheckpointController : public engine::Component {
public:
    static inline engine::Ref<CheckpointController> Instance;
    std::shared_ptr<engine::Texture> lockedTex;
    std::shared_ptr<engine::RenderTexture> rt;
    // Its object also carries the button that confirms a right scan and the canvas group that
    // fades the clip in.
    platform::VideoPlayer* feedbackVideoPlayer = nullptr;
    GamedayProgram::ServerLoadImage* ghostImage = nullptr;
    engine::Event<const checkpoint&> CheckpointCollected;
    engine::Event<const checkpoint&> LastCheckPointCollected;
    engine::Event<> ScavengerHuntComplete;
    int NextCheckpoint = 0;

    static constexpr const char* kRightScanClip = "/NewClue.mp4";
    static constexpr const char* kWrongScanClip = "/wrongMarker.mp4";
    static constexpr double kFadeInDelay = 0.5;
    static constexpr double kFadeIn = 0.5;
    static constexpr double kGhostFade = 0.2;

    void Awake() override;
    void OnEnable() override;

    void OnCheckpointScan(const checkpoint& scanned);
    std::string GetHint() const;
    std::optional<checkpoint> GetCurrentCheckpoint() const;
    CheckpointProgressModel GetCheckpointProgressData() const;
    engine::Routine DeplayedVideoPlay();
    void HideVideoPlayer(platform::VideoPlayer& player);
    // The tap on the feedback clip; the button lets it through only after a right scan.
    void OnConfirmCheckpoint();

private:
    const std::vector<checkpoint>& Checkpoints() const;
    const checkpoint* Expected() const;
    void PlayFeedback(const char* clip);
    void ArmHideAtEnd();
    void DisarmHideAtEnd();
    void TakeDownFeedback();

    bool activated_ = false;
    std::optional<engine::Event<platform::VideoPlayer&>::Token> hideAtEnd_;
};

}  // namespace kestro
