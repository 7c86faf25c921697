/*
 * Runs recognition on a worker thread and passes work and results through members guarded by
 * mutex_. Callers append target changes and leave at most one waiting frame; Run takes both out,
 * works with the lock released, then locks again to publish. Once the thread has started, only Run
 * touches the recogniser, through the queued functions or directly, so it needs no lock of its
 * own.
 */
#include "kestro/backends/tracking/recognition_worker.h"

#include <iterator>

#include "kestro/platform/engine/thread_start.h"

namespace kestro::backends::tracking {

// Members are initialised in declaration order, so the recogniser, mutex and queues exist before
// the thread starts. threadError_ is set only after that, so Run must not read it.
RecognitionWorker::RecognitionWorker(platform::RecognizerOptions options)
    : recognizer_(std::make_unique<MarkerRecognizer>(options)),
      threadError_(engine::StartThread(thread_, "Marker recognition", [this] { Run(); })) {}

RecognitionWorker::~RecognitionWorker() {
    {
        std::lock_guard lock(mutex_);
        // Run checks this before taking more work, so whatever is still queued is abandoned.
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void RecognitionWorker::AddTarget(int id, std::shared_ptr<const engine::Texture> picture, float widthMetres) {
    if (!threadError_.empty()) {
        std::lock_guard lock(mutex_);
        failures_.emplace_back(id, threadError_);
        return;
    }
    Post([id, picture = std::move(picture), widthMetres](MarkerRecognizer& r) {
        r.AddTarget(id, picture, widthMetres);
    });
}

void RecognitionWorker::RemoveTarget(int id) {
    Post([id](MarkerRecognizer& r) { r.RemoveTarget(id); });
}

void RecognitionWorker::Forget() {
    {
        std::lock_guard lock(mutex_);
        // With frame 7 in progress this sets forgotten_ to 7, so Run drops its result because 7 >
        // 7 is false, while frame 8 passes.
        forgotten_ = submitted_;
        waiting_.reset();
        result_.reset();
    }
    Post([](MarkerRecognizer& r) { r.Forget(); });
}

std::uint64_t RecognitionWorker::Submit(cv::Mat grey) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        number = ++submitted_;
        // Without its thread every frame fails at once, so nothing waits for it.
        if (!threadError_.empty()) {
            result_ = Result{number, {}, threadError_};
            return number;
        }
        waiting_.emplace(number, std::move(grey));
    }
    wake_.notify_one();
    return number;
}

std::optional<RecognitionWorker::Result> RecognitionWorker::TakeResult() {
    std::lock_guard lock(mutex_);
    return std::exchange(result_, std::nullopt);
}

std::vector<std::pair<int, std::string>> RecognitionWorker::TakeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

void RecognitionWorker::Drain() {
    std::unique_lock lock(mutex_);
    // busy_ is needed because Run takes the changes and the frame out before it works on them.
    // Without a thread nothing is ever queued, so this returns at once.
    done_.wait(lock, [this] { return !busy_ && changes_.empty() && !waiting_; });
}

void RecognitionWorker::WaitUntilReady() {
    Post([](MarkerRecognizer& r) { r.WaitUntilReady(); });
    Drain();
}

void RecognitionWorker::Post(Change change) {
    if (!threadError_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        changes_.push_back(std::move(change));
    }
    wake_.notify_one();
}

void RecognitionWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !changes_.empty() || waiting_; });
        if (stop_) return;
        // Changes and frame are taken under one lock, so a change posted before a frame is applied
        // before it.
        std::vector<Change> changes = std::exchange(changes_, {});
        std::optional<std::pair<std::uint64_t, cv::Mat>> frame = std::exchange(waiting_, std::nullopt);
        busy_ = true;
        lock.unlock();

        for (const Change& change : changes) change(*recognizer_);
        std::optional<Result> result;
        if (frame) {
            result.emplace();
            result->frame = frame->first;
            try {
                result->sightings = recognizer_->Process(frame->second);
            } catch (const cv::Exception& e) {
                result->error = e.what();
                recognizer_->Forget();
            }
        }
        auto failures = recognizer_->TakeFailures();

        lock.lock();
        failures_.insert(failures_.end(), std::make_move_iterator(failures.begin()),
                         std::make_move_iterator(failures.end()));
        if (result && result->frame > forgotten_) result_ = std::move(result);
        busy_ = false;
        done_.notify_all();
    }
}

}  // namespace kestro::backends::tracking
