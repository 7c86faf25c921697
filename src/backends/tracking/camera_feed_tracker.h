#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/tracking/found_lost_filter.h"
#include "kestro/platform/tracking/recognizer_options.h"

namespace kestro::platform {
class FrameSource;
}  // namespace kestro::platform

namespace kestro::backends::tracking {

class RecognitionWorker;

// Feeds camera pictures to the marker recogniser and reports what it sees through the
// image-tracking kit, as a real camera would. Every Update, while the kit is initialised, the
// frame filter started and a camera device of the scene started, it takes the next picture of
// the feed, shows it as the AR camera picture and hands it to the recognition worker, which
// recognises the targets loaded in the frame filter on a thread of its own. Each result that
// comes back is reported, found and lost, through the hysteresis of
// FoundLostThresholdsFromSettings (read when it wakes), so the counts are of recognised frames.
// A found target's object is placed where the marker is, relative to the scene's AR camera (the
// camera that shows the camera picture). When the camera stops, the feed ends or fails, or this
// component is disabled, every target it found is reported lost.
class CameraFeedTracker : public engine::Component {
public:
    CameraFeedTracker();
    ~CameraFeedTracker() override;

    // A video file, a folder of PNG or JPEG frames, or (Linux) a camera such as /dev/video0.
    std::string source;
    // Starts a file or folder again when it ends.
    bool loop = false;
    // The frame filter whose targets are recognised; empty: the first one in the scene.
    engine::Ref<platform::ImageTrackerFrameFilter> frameFilter;
    // Taken when the first target is recognised.
    platform::RecognizerOptions options;
    // Each frame's recognition finishes within the Update that hands it over, with the features
    // of every loaded target computed first, so that a run is the same every time however fast
    // the machine is (tests, tools, runs in virtual time).
    // Off, a result is reported in the first Update after it comes in and a slow frame never
    // holds the frame loop.
    bool waitForRecognition = false;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Blocks until the features of every target now loaded in the frame filter are computed,
    // so that a run does not depend on how fast the worker threads are (tests, tools).
    void WaitForTargets();
    // Blocks until the frames handed over so far are recognised; their results are reported in
    // the next Update (tests of the frame loop that does not wait).
    void WaitForRecognition();
    // The target's transform in the camera's space in the last frame, while it is found and seen.
    std::optional<glm::mat4> PoseOf(const platform::ImageTargetController& target) const;
    bool feedEnded() const { return ended_; }

private:
    struct Entry;

    RecognitionWorker& Worker();
    platform::ImageTrackerFrameFilter* Filter() const;
    bool CameraRunning() const;
    bool OpenFeed();
    bool NextFrame(std::shared_ptr<engine::Texture>* frame);
    void SyncTargets(const platform::ImageTrackerFrameFilter& filter);
    void ReportFailures();
    void Report(const std::vector<MarkerSighting>& sightings);
    void Place(platform::ImageTargetController& target, const glm::mat4& pose) const;
    void ReleaseAll();

    platform::FoundLostThresholds thresholds_;
    std::unique_ptr<platform::FrameSource> feed_;
    std::unique_ptr<RecognitionWorker> worker_;
    bool fed_ = false;  // a frame was handed over since the worker last forgot its tracks
    std::map<const platform::ImageTargetController*, std::unique_ptr<Entry>> entries_;
    int nextId_ = 0;
    bool openFailed_ = false;
    bool ended_ = false;
};

}  // namespace kestro::backends::tracking
