#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/async_operation.h"

namespace engine {

// Work that must not stall the frame loop (decoding pictures, encoding and writing files),
// run on a small pool of worker threads. A job touches only what it captured. A routine
// awaits the job like a request; its completion is seen in the engine's frame step, and its
// result is read there, on the main thread.
template <class Result>
class BackgroundJob : public AsyncOperation {
public:
    bool isDone() const override { return ready_.load(std::memory_order_acquire); }
    // Only once ready.
    Result& result() { return *result_; }

    void Finish(Result result) {
        result_.emplace(std::move(result));
        ready_.store(true, std::memory_order_release);
    }

private:
    std::optional<Result> result_;
    std::atomic<bool> ready_{false};
};

// Queues `work` on the pool; the job stays alive until it has run, even when the caller lets go.
void RunInBackground(std::function<void()> work);
// Jobs queued or running; the desktop host does not let virtual time run ahead of them.
int BackgroundJobsOutstanding();

template <class Work>
auto StartBackgroundJob(Work work) {
    using Result = decltype(work());
    auto job = std::make_shared<BackgroundJob<Result>>();
    RunInBackground([job, work = std::move(work)]() mutable { job->Finish(work()); });
    return job;
}

}  // namespace engine
