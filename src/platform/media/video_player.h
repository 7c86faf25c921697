#pragma once

#include <memory>
#include <string>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::platform {

// Plays a video from an address. Prepare opens and probes it (off the main thread); its size
// and duration are real. Notifications are raised in the player's Update, on the main thread:
// becameReady once prepared, started at the first frame of playback, reachedEnd
// when the clock passes the end, playbackFailed when the media cannot be opened (preparation
// then never completes).
class VideoPlayer : public engine::Component {
public:
    std::string url;
    // The address came from a document served from a public address (HttpRequestOptions).
    bool namedByPublicDocument = false;
    bool playWhenAwake = false;
    bool isLooping = false;
    // Where the picture goes; the frame renderer fills it while playing.
    std::shared_ptr<engine::RenderTexture> drawTarget;

    void Prepare();
    // Prepares first when needed, then plays.
    void Play();
    void Pause();
    void Stop();

    bool isPrepared() const { return prepared_; }
    bool isPlaying() const { return playing_; }
    double time() const { return position_; }
    double length() const { return info_.duration; }
    int width() const { return info_.width; }
    int height() const { return info_.height; }
    const std::string& preparedUrl() const { return preparedUrl_; }
    bool preparedNamedByPublicDocument() const { return preparedNamedByPublic_; }

    engine::Event<VideoPlayer&> becameReady;
    engine::Event<VideoPlayer&> started;
    engine::Event<VideoPlayer&> reachedEnd;
    engine::Event<VideoPlayer&, const std::string&> playbackFailed;

    // With playWhenAwake, each activation plays (preparing first); deactivation stops.
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    std::shared_ptr<MediaProbe::Pending> pending_;
    MediaInfo info_;
    std::string preparedUrl_;
    bool preparedNamedByPublic_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    bool playRequested_ = false;
    bool startAnnounced_ = false;
    double position_ = 0.0;
};

// Audio is not mixed on the desktop; the source keeps its state so scenes and tests can read it.
class AudioSource : public engine::Component {
public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool playWhenAwake = false;
    void Play() { playing_ = true; }
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }

private:
    bool playing_ = false;
};

}  // namespace kestro::platform
