#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::platform {

class ImageTargetController;

// The image-tracking kit. The simulated kit reports found and lost when a scenario or a test
// says so. Found needs an initialised kit, a started target loaded into a started tracker, and
// a started camera device and AR session in the tracker's scene. Found and lost alternate per
// target: a found while tracked and a lost while not tracked are ignored (false). A lost only
// needs the target to be tracked, so what was shown for it can always be taken down.
class ImageTrackingKit {
public:
    virtual ~ImageTrackingKit() = default;
    virtual void Initialize() { initialized_ = true; }
    bool initialized() const { return initialized_; }

    // Raises the target's found notification; false (nothing raised) when it cannot be tracked.
    bool ReportFound(ImageTargetController& target);
    bool ReportLost(ImageTargetController& target);

private:
    bool initialized_ = false;
};

struct ImageFileSource {
    std::string path;
    std::string name;
    float scale = 0.1f;  // the printed picture's width in metres
};

// The tracker, camera device and session start when the scene's controller says so (after the
// kit is initialised; earlier starts fail with a log line), never on their own.
class ImageTrackerFrameFilter : public engine::Component {
public:
    bool StartTracker();
    void Stop() { started_ = false; }
    bool started() const { return started_; }
    // Loads a started target; false (with a log line) when the target has no decoded picture.
    bool LoadTarget(ImageTargetController& target);
    // A tracked target that is unloaded is reported lost.
    bool UnloadTarget(ImageTargetController& target);
    const std::vector<ImageTargetController*>& targets() const { return targets_; }

private:
    bool started_ = false;
    std::vector<ImageTargetController*> targets_;
};

class CameraDevice : public engine::Component {
public:
    bool StartCamera();
    void Stop() { started_ = false; }
    bool started() const { return started_; }

private:
    bool started_ = false;
};

class ARSession : public engine::Component {
public:
    bool StartSession();
    bool started() const { return started_; }

private:
    bool started_ = false;
};

// A target's image file just written, and its picture decoded from the same bytes.
struct WrittenTargetImage {
    bool written = false;
    std::shared_ptr<engine::Texture> picture;  // null when the bytes do not decode
    std::string error;                         // why it was not written, or why it does not decode
};

// Writes `bytes` to `path` (creating missing directories, replacing atomically) and decodes
// them, so that a target built from the file need not read back what was just written. Safe
// on a worker thread; logs nothing.
WrittenTargetImage WriteTargetImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                                    int maxSide);

// A target built from an image file. StartTarget() reads and decodes the file; a target whose file
// is missing or does not decode does not start. StartTarget(picture) takes the picture of a file
// just written instead of reading it again.
class ImageTargetController : public engine::Component {
public:
    ImageFileSource imageFileSource;
    // Raised with the target's own object.
    engine::Event<engine::GameObject&> TargetFound;
    engine::Event<engine::GameObject&> TargetLost;

    bool StartTarget(std::string* error = nullptr);
    bool StartTarget(std::shared_ptr<engine::Texture> picture, std::string* error = nullptr);
    bool targetStarted() const { return picture_ != nullptr; }
    const std::shared_ptr<engine::Texture>& picture() const { return picture_; }
    ImageTrackerFrameFilter* tracker() const { return tracker_.get(); }
    bool tracked() const { return tracked_; }
    void OnDestroy() override;

private:
    friend class ImageTrackerFrameFilter;
    friend class ImageTrackingKit;
    std::shared_ptr<engine::Texture> picture_;
    engine::Ref<ImageTrackerFrameFilter> tracker_;
    bool tracked_ = false;
};

}  // namespace kestro::platform
