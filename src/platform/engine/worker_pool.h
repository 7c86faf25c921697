#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/async_operation.h"

namespace kestro::engine {

// Work that must not stall the frame loop and may run side by side (decoding downloaded
// pictures, storing them, inflating packages), on a small pool of worker threads; ordered
// file writes with completion callbacks go through BackgroundJobs instead. A job touches only
// what it captured. A routine awaits the job like a request; its completion is seen in the
// engine's frame step, and its result is read there, on the main thread.
template <class Result>
class WorkerJob : public LoadProgress {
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
void RunOnWorker(std::function<void()> work);
// Jobs queued or running; the desktop host does not let virtual time run ahead of them.
int WorkerJobsOutstanding();

template <class Work>
auto StartWorkerJob(Work work) {
    using Result = decltype(work());
    auto job = std::make_shared<WorkerJob<Result>>();
    RunOnWorker([job, work = std::move(work)]() mutable { job->Finish(work()); });
    return job;
}

}  // namespace kestro::engine
