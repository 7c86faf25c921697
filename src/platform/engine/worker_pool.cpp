#include "kestro/platform/engine/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kestro/platform/engine/thread_start.h"

namespace kestro::engine {
namespace {

// Enough to keep decoding ahead of a burst of downloads without crowding the renderer's threads.
constexpr unsigned kMaxWorkers = 4;

class Pool {
public:
    Pool() : wanted_(std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMaxWorkers)) {
        workers_.reserve(wanted_);
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    // Workers start as jobs arrive, up to as many as the process lets start. When not even one
    // can, jobs run on the calling thread: late, but they end, and nothing waits for a job that
    // no thread would ever take.
    void Add(std::function<void()> work) {
        bool queued = false;
        {
            std::lock_guard lock(mutex_);
            if (workers_.size() < wanted_) {
                std::thread worker;
                if (StartThread(worker, "Worker pool", [this] { Work(); }).empty())
                    workers_.push_back(std::move(worker));
                else wanted_ = static_cast<unsigned>(workers_.size());
            }
            queued = !workers_.empty();
            if (queued) {
                outstanding_.fetch_add(1, std::memory_order_relaxed);
                queue_.push_back(std::move(work));
            }
        }
        if (!queued) {
            work();
            return;
        }
        wake_.notify_one();
    }

    // The acquire pairs with the release in Work: a caller that sees the lower count also sees
    // what the job wrote.
    int outstanding() const { return outstanding_.load(std::memory_order_acquire); }

private:
    // Jobs still queued at exit are run before the workers end: a started file write finishes.
    void Work() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // The wait ends with an empty queue only when stopping_ is set.
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
            outstanding_.fetch_sub(1, std::memory_order_release);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::atomic<int> outstanding_{0};
    bool stopping_ = false;
    unsigned wanted_;
    std::vector<std::thread> workers_;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

Pool& FileWriters() {
    static Pool pool;
    return pool;
}

}  // namespace

void RunOnWorker(std::function<void()> work) { ThePool().Add(std::move(work)); }

void RunOnFileWriter(std::function<void()> work) { FileWriters().Add(std::move(work)); }

int WorkerJobsOutstanding() { return ThePool().outstanding() + FileWriters().outstanding(); }

}  // namespace kestro::engine
