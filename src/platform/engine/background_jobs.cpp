#include "kestro/platform/engine/background_jobs.h"

#include <algorithm>
#include <vector>

#include "kestro/platform/engine/thread_start.h"

namespace kestro::engine {
namespace {

// Jobs of every queue not ended yet.
struct Unended {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t count = 0;
};

Unended& AllQueues() {
    static Unended all;
    return all;
}

void CountStarted() {
    std::lock_guard lock(AllQueues().mutex);
    ++AllQueues().count;
}

void CountEnded() {
    {
        std::lock_guard lock(AllQueues().mutex);
        --AllQueues().count;
    }
    AllQueues().changed.notify_all();
}

// A job that throws (out of memory, say) ends with the error as its outcome, on the thread that polls.
std::string RunCaught(const BackgroundJobs::Job& job) {
    try {
        return job();
    } catch (const std::exception& e) {
        return std::string("Background job ended by an error (") + e.what() + ")";
    } catch (...) {
        return "Background job ended by an unknown error";
    }
}

}  // namespace

std::size_t BackgroundJobs::Unfinished() {
    std::lock_guard lock(AllQueues().mutex);
    return AllQueues().count;
}

void BackgroundJobs::WaitForAll() {
    std::unique_lock lock(AllQueues().mutex);
    AllQueues().changed.wait(lock, [] { return AllQueues().count == 0; });
}

BackgroundJobs::~BackgroundJobs() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void BackgroundJobs::Post(Job job, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) {
            // A job without a thread to run it ends at once with the reason, and is never
            // counted as running, so nothing waits for it.
            if (std::string error = StartThread(worker_, "Background job", [this] { Work(); }); !error.empty()) {
                entries_.push_back({{}, std::move(done), std::move(error), true, true});
                return;
            }
        }
        CountStarted();
        entries_.push_back({std::move(job), std::move(done), {}, false, false});
    }
    changed_.notify_all();
}

void BackgroundJobs::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        auto next = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.started; });
        if (next == entries_.end()) {
            if (stopping_) return;
            changed_.wait(lock);
            continue;
        }
        // The deque only grows at the back or shrinks at the front (of ended entries) while
        // the lock is released, so the job and its entry stay put.
        next->started = true;
        Job job = std::move(next->job);
        Entry* entry = &*next;
        lock.unlock();
        std::string error = RunCaught(job);
        lock.lock();
        entry->error = std::move(error);
        entry->ended = true;
        changed_.notify_all();
        CountEnded();
    }
}

void BackgroundJobs::Poll() {
    std::vector<Entry> ended;
    {
        std::lock_guard lock(mutex_);
        // Stops at the first entry not ended, which keeps posting order.
        while (!entries_.empty() && entries_.front().ended) {
            ended.push_back(std::move(entries_.front()));
            entries_.pop_front();
        }
    }
    // Runs without the lock, so a completion may call Post.
    for (auto& entry : ended)
        if (entry.done) entry.done(entry.error);
}

void BackgroundJobs::Finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
            return std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.ended; });
        });
    }
    Poll();
}

std::size_t BackgroundJobs::Pending() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kestro::engine
