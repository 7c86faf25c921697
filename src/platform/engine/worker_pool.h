#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kestro/platform/engine/async_operation.h"

namespace kestro::engine {

// Work that must not stall the frame loop and may run side by side (decoding downloaded
// pictures, inflating packages), on a small pool of worker threads, and file writes (storing
// pictures) on a pool of their own; ordered
// file writes with completion callbacks go through BackgroundJobs instead. A job touches only
// what it captured. A routine awaits the job like a request; its completion is seen in the
// engine's frame step, and its result is read there, on the main thread.
template <class Result>
class WorkerJob : public LoadProgress {
public:
    bool isDone() const override { return ready_.load(std::memory_order_acquire); }
    // Only once ready. A job that ended by an error (out of memory, say) throws it here, on the
    // thread that reads the result, where the frame's guards take it.
    Result& result() {
        if (error_) std::rethrow_exception(error_);
        return *result_;
    }

    void Finish(Result result) {
        result_.emplace(std::move(result));
        MarkReady();
    }
    void Fail(std::exception_ptr error) {
        error_ = std::move(error);
        MarkReady();
    }
    // Blocks the calling thread until the job is done; for a caller that must answer at once.
    void Wait() const { ready_.wait(false, std::memory_order_acquire); }

private:
    void MarkReady() {
        ready_.store(true, std::memory_order_release);
        ready_.notify_all();
    }

    std::optional<Result> result_;
    std::exception_ptr error_;
    std::atomic<bool> ready_{false};
};

// Queues `work` on the pool; the job stays alive until it has run, even when the caller lets go.
void RunOnWorker(std::function<void()> work);
// The same on the pool of file writes, so that a decode never waits behind another's write.
void RunOnFileWriter(std::function<void()> work);
// Jobs queued or running on either pool; the desktop host does not let virtual time run ahead of them.
int WorkerJobsOutstanding();

template <class Work>
auto StartJobOn(void (*run)(std::function<void()>), Work work) {
    using Result = decltype(work());
    auto job = std::make_shared<WorkerJob<Result>>();
    run([job, work = std::move(work)]() mutable {
        try {
            job->Finish(work());
        } catch (...) {
            job->Fail(std::current_exception());
        }
    });
    return job;
}

template <class Work>
auto StartWorkerJob(Work work) {
    return StartJobOn(&RunOnWorker, std::move(work));
}

template <class Work>
auto StartFileWriteJob(Work work) {
    return StartJobOn(&RunOnFileWriter, std::move(work));
}

}  // namespace kestro::engine
