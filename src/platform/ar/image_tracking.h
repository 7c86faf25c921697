#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/graphics/texture.h"

namespace engine {

class ImageTargetController;

// The image-tracking kit. The simulated kit reports found and lost when a scenario or a test
// says so, and only for targets that are loaded into a started tracker of an initialised kit.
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

class ImageTrackerFrameFilter : public Component {
public:
    bool Start();
    void Stop() { started_ = false; }
    bool started() const { return started_; }
    // Loads a started target; false (with a log line) when the target has no decoded picture.
    bool LoadTarget(ImageTargetController& target);
    bool UnloadTarget(ImageTargetController& target);
    const std::vector<ImageTargetController*>& targets() const { return targets_; }

private:
    bool started_ = false;
    std::vector<ImageTargetController*> targets_;
};

class CameraDevice : public Component {
public:
    bool Start();
    void Stop() { started_ = false; }
    bool started() const { return started_; }

private:
    bool started_ = false;
};

class ARSession : public Component {
public:
    bool Start();
    bool started() const { return started_; }

private:
    bool started_ = false;
};

// A target built from an image file. Start() reads and decodes the file; a target whose file
// is missing or does not decode does not start.
class ImageTargetController : public Component {
public:
    ImageFileSource imageFileSource;
    // Raised with the target's own object.
    Event<GameObject&> TargetFound;
    Event<GameObject&> TargetLost;

    bool StartTarget(std::string* error = nullptr);
    bool targetStarted() const { return picture_ != nullptr; }
    const std::shared_ptr<Texture>& picture() const { return picture_; }
    ImageTrackerFrameFilter* tracker() const { return tracker_; }
    bool tracked() const { return tracked_; }

private:
    friend class ImageTrackerFrameFilter;
    friend class ImageTrackingKit;
    std::shared_ptr<Texture> picture_;
    ImageTrackerFrameFilter* tracker_ = nullptr;
    bool tracked_ = false;
};

}  // namespace engine
