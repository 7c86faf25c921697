/*
 * Feeds camera frames to a recognition worker and turns its sightings into found and lost reports
 * and target transforms. Each Update matches the entries to the frame filter's loaded targets,
 * takes the next frame, submits a grey copy and passes a finished result to Report. Entries tie a
 * target to the id the worker knows it by and hold its found/lost filter and last pose. When
 * tracking cannot run, ReleaseAll reports found targets lost but keeps the entries, so it can
 * resume without adding the targets again.
 */
#include "kestro/backends/tracking/camera_feed_tracker.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kestro/backends/tracking/frame_sources.h"
#include "kestro/backends/tracking/marker_features.h"
#include "kestro/backends/tracking/recognition_worker.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/scene.h"

namespace kestro::backends::tracking {

using engine::LogError;
using engine::Platform;
using engine::Texture;
using platform::FoundLostFilter;
using platform::FrameSource;
using platform::ImageTargetController;
using platform::ImageTrackerFrameFilter;

struct CameraFeedTracker::Entry {
    engine::Ref<ImageTargetController> target;
    std::shared_ptr<Texture> picture;  // the picture its features were computed from
    int id = 0;
    FoundLostFilter filter;
    // The page's pose relative to the camera; set only while the target counts as found and was
    // seen in the latest result.
    std::optional<glm::mat4> pose;
};

CameraFeedTracker::CameraFeedTracker() = default;
CameraFeedTracker::~CameraFeedTracker() = default;

void CameraFeedTracker::Awake() { thresholds_ = platform::FoundLostThresholdsFromSettings(); }

// Creates the worker on first use. Code that should not start one just to stop or query it tests
// worker_ instead.
RecognitionWorker& CameraFeedTracker::Worker() {
    if (!worker_) worker_ = std::make_unique<RecognitionWorker>(options);
    return *worker_;
}

ImageTrackerFrameFilter* CameraFeedTracker::Filter() const {
    if (ImageTrackerFrameFilter* chosen = frameFilter.get()) return chosen;
    return gameObject().scene().FindFirstOfType<ImageTrackerFrameFilter>();
}

bool CameraFeedTracker::CameraRunning() const {
    const auto cameras = gameObject().scene().FindAllOfType<platform::CameraDevice>();
    return std::any_of(cameras.begin(), cameras.end(), [](const platform::CameraDevice* c) { return c->started(); });
}

void CameraFeedTracker::Update() {
    const platform::ImageTrackingKit* kit = Platform().tracking;
    ImageTrackerFrameFilter* filter = Filter();
    // Any missing condition releases the targets on each Update, so ReleaseAll must be cheap and
    // harmless to repeat. The feed stays open and goes on from where it was when the conditions
    // return.
    if (!kit || !kit->initialized() || !filter || !filter->started() || !CameraRunning() || ended_) {
        ReleaseAll();
        return;
    }
    if (!feed_ && !OpenFeed()) return;
    SyncTargets(*filter);
    // A target whose features are still being computed cannot be told from the page in view, so
    // which pages are found would depend on the workers' speed.
    if (waitForRecognition) Worker().WaitUntilReady();
    std::shared_ptr<Texture> frame;
    // Without a new frame, poses and filters stay as they were: a pause between frames does not
    // count as not seeing the target.
    if (!NextFrame(&frame)) return;
    if (Platform().ar) Platform().ar->cameraPicture = frame;

    // Without waiting, the result is the one that came in before this frame: taken before the
    // frame is handed over, so that a worker quick enough to finish it cannot replace it unseen.
    auto result = waitForRecognition ? std::nullopt : Worker().TakeResult();
    // The grey copy is the worker's own: the frame's pixels stay the renderer's.
    Worker().Submit(GreyFromTexture(*frame));
    // Tells ReleaseAll that the worker has been given a frame since the last release.
    fed_ = true;
    // Here the result is taken after the frame has been worked through, so the targets are placed
    // from the same frame that was just set as the camera picture.
    if (waitForRecognition) {
        Worker().Drain();
        result = Worker().TakeResult();
    }
    ReportFailures();
    if (!result) return;
    // A failed frame counts as one in which nothing was seen.
    if (!result->error.empty()) LogError("CameraFeedTracker: recognition failed on a camera frame: " + result->error);
    Report(result->sightings);
}

void CameraFeedTracker::Report(const std::vector<MarkerSighting>& sightings) {
    for (auto& [key, entry] : entries_) {
        ImageTargetController* target = entry->target.get();
        if (!target) continue;
        const auto seen = std::find_if(sightings.begin(), sightings.end(),
                                       [&](const MarkerSighting& s) { return s.target == entry->id; });
        // A found target missed in this frame loses its pose but keeps its transform, so the
        // content stays where it was until the filter calls it lost.
        entry->pose.reset();
        if (seen != sightings.end()) entry->pose = seen->pose;
        const FoundLostFilter::Change change = entry->filter.Observe(seen != sightings.end());
        // Placed before the found report, so the content appears on the page at once.
        if (entry->filter.found() && entry->pose) Place(*target, *entry->pose);
        // If the kit does not accept the found report, the filter starts over, so no lost report
        // follows for a target that was not reported found.
        if (change == FoundLostFilter::Change::Found && !Platform().tracking->ReportFound(*target))
            entry->filter.Reset();
        if (change == FoundLostFilter::Change::Lost) Platform().tracking->ReportLost(*target);
        if (!entry->filter.found()) entry->pose.reset();
    }
}

void CameraFeedTracker::OnDisable() { ReleaseAll(); }

bool CameraFeedTracker::OpenFeed() {
    // A failure is remembered, so the feed is not retried and the error not logged again on each
    // Update.
    if (openFailed_) return false;
    std::string error;
    feed_ = OpenFrameSource(source, &error);
    if (feed_) return true;
    openFailed_ = true;
    LogError("CameraFeedTracker: cannot open the camera feed \"" + source + "\": " + error);
    return false;
}

bool CameraFeedTracker::NextFrame(std::shared_ptr<Texture>* frame) {
    std::string error;
    FrameSource::Status status = feed_->Next(frame, &error);
    // Reopens at most once per call: a feed that ends again at once falls through to the switch
    // and is closed, instead of looping forever.
    if (status == FrameSource::Status::Ended && loop) {
        feed_.reset();
        if (!OpenFeed()) return false;
        // The first frame of the new round does not follow from the last one of the old, so the
        // worker is told before it gets that frame.
        Worker().Forget();
        status = feed_->Next(frame, &error);
    }
    switch (status) {
        case FrameSource::Status::Frame: return true;
        case FrameSource::Status::NotYet: return false;
        case FrameSource::Status::Ended:
            engine::Log("CameraFeedTracker: the camera feed \"" + source + "\" ended");
            break;
        case FrameSource::Status::Failed:
            LogError("CameraFeedTracker: the camera feed \"" + source + "\" failed: " + error);
            break;
    }
    // Once set, Update takes its release path, and a feed that ended or failed is not opened
    // again.
    ended_ = true;
    feed_.reset();
    ReleaseAll();
    return false;
}

void CameraFeedTracker::SyncTargets(const ImageTrackerFrameFilter& filter) {
    const auto& loaded = filter.targets();
    // Stale entries go first: the map is keyed by address, and a new target may be created at the
    // address of a destroyed one.
    for (auto it = entries_.begin(); it != entries_.end();) {
        ImageTargetController* target = it->second->target.get();
        const bool stays = target && std::find(loaded.begin(), loaded.end(), target) != loaded.end();
        if (stays) {
            ++it;
            continue;
        }
        // An unloaded target was reported lost by the frame filter itself.
        Worker().RemoveTarget(it->second->id);
        it = entries_.erase(it);
    }
    for (ImageTargetController* target : loaded) {
        if (!target || !target->IsAlive() || !target->picture()) continue;
        // A new target gets an empty pointer here, which is filled below. Pictures are compared by
        // identity, so another texture object with equal pixels still counts as a change.
        auto& entry = entries_[target];
        if (entry && entry->picture == target->picture()) continue;
        if (entry && entry->filter.found()) Platform().tracking->ReportLost(*target);  // restarted with a new picture
        // A changed picture keeps the target's id, while a new entry takes the next number. Late
        // sightings of a removed target therefore match no other target.
        const int id = entry ? entry->id : nextId_++;
        entry = std::make_unique<Entry>(Entry{target, target->picture(), id, FoundLostFilter(thresholds_), {}});
        Worker().AddTarget(id, target->picture(), target->imageFileSource.scale);
    }
}

void CameraFeedTracker::ReportFailures() {
    if (!worker_) return;
    // Failures arrive by id; one whose target has been removed in the meantime matches no entry
    // and is not logged.
    for (const auto& [id, reason] : worker_->TakeFailures()) {
        for (const auto& [key, entry] : entries_) {
            if (entry->id != id) continue;
            const ImageTargetController* target = entry->target.get();
            LogError("CameraFeedTracker: the target \"" + (target ? target->imageFileSource.name : std::string()) +
                     "\" cannot be recognised: " + reason);
        }
    }
}

// Hands over the loaded targets without needing a camera frame, then waits and logs those that
// failed.
void CameraFeedTracker::WaitForTargets() {
    if (ImageTrackerFrameFilter* filter = Filter()) SyncTargets(*filter);
    Worker().WaitUntilReady();
    ReportFailures();
}

void CameraFeedTracker::WaitForRecognition() {
    // Only waits: the result is left for the next Update to take.
    if (worker_) worker_->Drain();
}

std::optional<glm::mat4> CameraFeedTracker::PoseOf(const ImageTargetController& target) const {
    // The address serves only as a key here. An unknown target and one not in view both give an
    // empty result.
    const auto it = entries_.find(&target);
    if (it == entries_.end()) return std::nullopt;
    return it->second->pose;
}

// The pose is in camera space, with its translation in the fourth column, so position and rotation
// are both carried through the AR camera's transform. The 3x3 part must be a pure rotation for
// quat_cast, and the target's scale is left alone. Without an AR camera the target does not move.
void CameraFeedTracker::Place(ImageTargetController& target, const glm::mat4& pose) const {
    const engine::Camera* ar = engine::FindArCamera(gameObject().scene());
    if (!ar) return;
    const engine::Transform& camera = ar->transform();
    engine::Transform& placed = target.transform();
    placed.SetPosition(camera.ToWorldPoint(glm::vec3(pose[3])));
    placed.SetRotation(camera.rotation() * glm::quat_cast(glm::mat3(pose)));
}

void CameraFeedTracker::ReleaseAll() {
    if (worker_ && fed_) worker_->Forget();
    fed_ = false;
    // Without a current engine there is no platform to report to, so the entries are left as they
    // are.
    if (!engine::Engine::HasCurrent()) return;
    for (auto& [key, entry] : entries_) {
        entry->pose.reset();
        if (!entry->filter.found()) continue;
        // Resetting the filter makes a repeated call skip this target, so it is reported lost
        // once.
        entry->filter.Reset();
        if (ImageTargetController* target = entry->target.get(); target && Platform().tracking)
            Platform().tracking->ReportLost(*target);
    }
}

}  // namespace kestro::backends::tracking
