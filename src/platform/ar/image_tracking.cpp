/*
 * Decides when a simulated image target may be reported found or lost, and keeps targets and
 * trackers linked in both directions. The kit must be initialised first, then tracker, camera and
 * session started, a target given its picture and loaded into a tracker; ReportFound checks this
 * chain. The tracker's targets_ list and the target's tracker_ change together in LoadTarget and
 * UnloadTarget, and tracked_ records which notification may come next.
 */
#include "kestro/platform/ar/image_tracking.h"

#include <algorithm>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/platform/graphics/image_codec.h"
#include "kestro/platform/storage/files.h"

namespace kestro::platform {
namespace {

bool KitInitialized(const char* who) {
    // Without a current engine there is no kit to ask, so this fails like an uninitialised one.
    const ImageTrackingKit* kit = engine::Engine::HasCurrent() ? engine::Platform().tracking : nullptr;
    if (kit && kit->initialized()) return true;
    engine::LogError(std::string(who) +
                     ": cannot start before the image-tracking kit is initialised. "
                     "Call ImageTrackingKit::Initialize first.");
    return false;
}

template <class T>
bool AnyStarted(const engine::Scene& scene) {
    const auto all = scene.FindAllOfType<T>();
    return std::any_of(all.begin(), all.end(), [](const T* c) { return c->started(); });
}

}  // namespace

bool ImageTrackingKit::ReportFound(ImageTargetController& target) {
    ImageTrackerFrameFilter* tracker = target.tracker();
    if (!initialized_ || target.tracked_ || !target.IsAlive() || !target.targetStarted() || !tracker ||
        !tracker->started())
        return false;
    const engine::Scene& scene = tracker->gameObject().scene();
    if (!AnyStarted<CameraDevice>(scene) || !AnyStarted<ARSession>(scene)) return false;
    // Set before the event, so a handler that reports the same target again gets false instead of
    // a second notification.
    target.tracked_ = true;
    target.TargetFound.Invoke(target.gameObject());
    return true;
}

bool ImageTrackingKit::ReportLost(ImageTargetController& target) {
    if (!target.tracked_ || !target.IsAlive()) return false;
    target.tracked_ = false;
    target.TargetLost.Invoke(target.gameObject());
    return true;
}

bool ImageTrackerFrameFilter::StartTracker() {
    if (!KitInitialized("ImageTrackerFrameFilter")) return false;
    started_ = true;
    return true;
}

bool ImageTrackerFrameFilter::LoadTarget(ImageTargetController& target) {
    if (!target.targetStarted()) {
        engine::LogError("ImageTrackerFrameFilter: cannot load target \"" + target.imageFileSource.name +
                         "\": it has no decoded picture. Start the target first.");
        return false;
    }
    if (target.tracker() == this) return true;
    // Unloading from the previous tracker first keeps a target in one list at a time; if it was
    // tracked, this raises TargetLost before the move.
    if (ImageTrackerFrameFilter* previous = target.tracker()) previous->UnloadTarget(target);
    targets_.push_back(&target);
    target.tracker_ = this;
    return true;
}

bool ImageTrackerFrameFilter::UnloadTarget(ImageTargetController& target) {
    const auto it = std::find(targets_.begin(), targets_.end(), &target);
    if (it == targets_.end()) return false;
    targets_.erase(it);
    target.tracker_ = nullptr;
    // The link is already gone when TargetLost is raised, so handlers see a target without a
    // tracker.
    if (target.tracked_) {
        target.tracked_ = false;
        target.TargetLost.Invoke(target.gameObject());
    }
    return true;
}

bool CameraDevice::StartCamera() {
    if (!KitInitialized("CameraDevice")) return false;
    started_ = true;
    return true;
}

bool ARSession::StartSession() {
    if (!KitInitialized("ARSession")) return false;
    started_ = true;
    return true;
}

bool ImageTargetController::StartTarget(std::string* error) {
    std::string reason;
    std::shared_ptr<engine::Texture> picture;
    if (imageFileSource.path.empty()) reason = "the target \"" + imageFileSource.name + "\" has no image file";
    else picture = LoadImageFile(imageFileSource.path, &reason);
    if (!picture && error) *error = reason;
    // A null picture goes through too, clearing any earlier one so the target no longer counts as
    // started; nullptr keeps the specific reason in *error from being overwritten by the general
    // one.
    return StartTarget(std::move(picture), nullptr);
}

bool ImageTargetController::StartTarget(std::shared_ptr<engine::Texture> picture, std::string* error) {
    picture_ = std::move(picture);
    if (!picture_) {
        if (error) *error = "the target \"" + imageFileSource.name + "\" has no decoded picture";
        return false;
    }
    picture_->name = imageFileSource.name;
    return true;
}

WrittenTargetImage WriteTargetImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                                    int maxSide) {
    WrittenTargetImage result;
    const auto directory = path.parent_path();
    if (!directory.empty() && !DirectoryExists(directory) && !CreateDirectories(directory, &result.error))
        return result;
    if (!WriteFileAtomic(path, bytes, &result.error)) return result;
    result.written = true;
    std::string reason;
    result.picture = DecodeImage(bytes, &reason, maxSide);
    // Here written stays true: the file is on disk, only its decoding failed.
    if (!result.picture) result.error = "cannot decode " + path.string() + ": " + reason;
    return result;
}

void ImageTargetController::OnDestroy() {
    if (ImageTrackerFrameFilter* tracker = tracker_.get()) {
        // Cleared first so that UnloadTarget detaches the target without raising TargetLost for an
        // object being destroyed.
        tracked_ = false;
        tracker->UnloadTarget(*this);
    }
}

}  // namespace kestro::platform
