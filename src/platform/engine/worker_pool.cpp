#include "platform/engine/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kestro::engine {
namespace {

// Enough to keep decoding ahead of a burst of downloads without crowding the renderer's threads.
constexpr unsigned kMaxWorkers = 4;

class Pool {
public:
    Pool() {
        const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMaxWorkers);
        for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    void Add(std::function<void()> work) {
        outstanding_.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

    int outstanding() const { return outstanding_.load(std::memory_order_acquire); }

private:
    // Jobs still queued at exit are run before the workers end: a started file write finishes.
    void Work() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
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
