#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestro::engine {

// Runs jobs one after another on a thread of its own, so that encoding and writing files never
// holds up a frame. A job returns its error text (empty on success); its completion runs on the
// thread that calls Poll, in the order the jobs were posted, never inside Post.
class BackgroundJobs {
public:
    using Job = std::function<std::string()>;
    using Done = std::function<void(const std::string& error)>;

    BackgroundJobs() = default;
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;
    // Finishes the jobs already posted (a file half written would be worse than a late exit);
    // their completions do not run.
    ~BackgroundJobs();

    void Post(Job job, Done done);
    // Runs the completions of the jobs that have ended.
    void Poll();
    // Blocks until every posted job has ended, then runs their completions.
    void Finish();
    // Jobs posted whose completion has not run yet.
    std::size_t Pending() const;

    // Jobs of every queue in the process that have not ended: a host that runs frames faster
    // than the clock holds back while any is running, as it does for transfers.
    static std::size_t Unfinished();
    // Blocks until no job of any queue is running or waiting to run.
    static void WaitForAll();

private:
    struct Entry {
        Job job;
        Done done;
        std::string error;
        bool started = false;
        bool ended = false;
    };
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> entries_;  // in posting order; the worker runs the first not started
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace kestro::engine
