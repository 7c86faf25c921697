/*
 * Runs a playback clock over media whose size and duration come from an asynchronous probe.
 * Prepare starts the probe and Update collects its result once ready, so success and failure are
 * both announced from Update. Play before that point only records a request, which Update honours
 * when the probe succeeds. A changed url takes effect at the next Prepare or Play.
 */
#include "kestro/platform/media/video_player.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"

namespace kestro::platform {
namespace {

// Stands in for a probe when the media cannot even be asked for.
class FailedProbe : public MediaProbe::Pending {
public:
    explicit FailedProbe(std::string error) { info_.error = std::move(error); }
    bool ready() const override { return true; }
    const MediaInfo& info() const override { return info_; }

private:
    MediaInfo info_;
};

}  // namespace

// An unchanged address keeps its prepared state and position while it is probed again. Replacing
// pending_ means the result of an earlier, unfinished probe is never collected.
void VideoPlayer::Prepare() {
    if (url != preparedUrl_ || namedByPublicDocument != preparedNamedByPublic_) {
        prepared_ = false;
        playing_ = false;
        position_ = 0.0;
        info_ = {};
    }
    preparedUrl_ = url;
    preparedNamedByPublic_ = namedByPublicDocument;
    const engine::Services& platform = engine::Platform();
    if (!platform.media) {
        pending_ = std::make_shared<FailedProbe>("no media service");
        return;
    }
    pending_ = platform.media->Probe(url, namedByPublicDocument);
}

void VideoPlayer::Play() {
    const bool current = preparedUrl_ == url;
    if (!prepared_ || !current) {
        if (!pending_ || !current) Prepare();
        playRequested_ = true;
        return;
    }
    if (playing_) return;
    if (length() > 0.0 && position_ >= length()) position_ = 0.0;
    playing_ = true;
    startAnnounced_ = false;
}

void VideoPlayer::Pause() {
    playing_ = false;
    playRequested_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    playRequested_ = false;
    position_ = 0.0;
}

void VideoPlayer::OnEnable() {
    if (playWhenAwake) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
    // Playback first: a player that starts in this frame (prepared just now, or asked to play
    // by a handler below) shows its first picture in the next frame.
    if (playing_) {
        if (!startAnnounced_) {
            // Set before the event, so a handler that calls Stop and then Play gets a new
            // announcement.
            startAnnounced_ = true;
            started.Invoke(*this);
        }
        if (playing_) {
            position_ += engine::DeltaTime();
            // An unknown duration (a live stream) never ends.
            if (length() > 0.0 && position_ >= length()) {
                if (isLooping) {
                    // The overshoot is dropped: with a length of 10, 9.99 + 0.02 restarts at 0,
                    // not at 0.01.
                    position_ = 0.0;
                } else {
                    position_ = length();
                    playing_ = false;
                }
                reachedEnd.Invoke(*this);
            }
        }
    }

    if (!pending_ || !pending_->ready()) return;
    // Copied because the reset may destroy the probe. The reset comes before the events so that a
    // probe started by a handler is not discarded.
    const MediaInfo info = pending_->info();
    pending_.reset();
    if (!info.ok) {
        prepared_ = false;
        playing_ = false;
        playRequested_ = false;
        engine::LogError("VideoPlayer: cannot open " + preparedUrl_ + ": " + info.error);
        playbackFailed.Invoke(*this, info.error);
        return;
    }
    info_ = info;
    prepared_ = true;
    if (playRequested_) {
        // Cleared first because Play sets it again when url has changed in the meantime.
        playRequested_ = false;
        Play();
    }
    becameReady.Invoke(*this);
}

}  // namespace kestro::platform
