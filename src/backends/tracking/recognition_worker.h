#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "kestro/backends/tracking/marker_recognizer.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::backends::tracking {

// Runs a marker recogniser on a thread of its own, so that the frame loop never waits for
// recognition: the frame loop hands over the newest camera frame and picks up the newest result.
// A frame handed over while the worker is still busy replaces the one waiting, so a slow frame
// costs dropped frames, never a held frame loop. Target changes are applied in the order given,
// before the next frame is recognised. Every call is from one thread (the frame loop's).
class RecognitionWorker {
public:
    struct Result {
        std::uint64_t frame = 0;  // the number Submit returned for the frame it is of
        std::vector<MarkerSighting> sightings;
        std::string error;  // recognition failed on this frame: nothing was seen in it
    };

    explicit RecognitionWorker(platform::RecognizerOptions options = {});
    ~RecognitionWorker();
    RecognitionWorker(const RecognitionWorker&) = delete;
    RecognitionWorker& operator=(const RecognitionWorker&) = delete;

    void AddTarget(int id, std::shared_ptr<const engine::Texture> picture, float widthMetres);
    void RemoveTarget(int id);
    // Drops every track, as after a cut in the feed; frames handed over before it are not
    // recognised, or their results are dropped.
    void Forget();

    // Hands a grey camera frame over (the worker keeps it); returns its number, counting from 1.
    std::uint64_t Submit(cv::Mat grey);
    // The newest result not taken yet, if one has come in since the last call.
    std::optional<Result> TakeResult();
    // Targets whose features could not be computed since the last call, with the reason.
    std::vector<std::pair<int, std::string>> TakeFailures();

    // Blocks until every change and frame handed over so far has been handled (tests, tools and
    // runs in virtual time, which must not depend on how fast the machine is).
    void Drain();
    // Drain, and block until every target's features are computed.
    void WaitUntilReady();

private:
    using Change = std::function<void(MarkerRecognizer&)>;

    void Post(Change change);
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;  // the worker: something to do, or stop
    std::condition_variable done_;  // Drain: the worker has become idle
    std::vector<Change> changes_;
    std::optional<std::pair<std::uint64_t, cv::Mat>> waiting_;  // the frame not yet started
    std::optional<Result> result_;
    std::vector<std::pair<int, std::string>> failures_;
    std::uint64_t submitted_ = 0;
    std::uint64_t forgotten_ = 0;  // frames up to this number were handed over before a Forget
    bool busy_ = false;
    bool stop_ = false;
    std::unique_ptr<MarkerRecognizer> recognizer_;
    std::thread thread_;
    const std::string threadError_;  // set when the thread could not start: every job fails with it
};

}  // namespace kestro::backends::tracking
