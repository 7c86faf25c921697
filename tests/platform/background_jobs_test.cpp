/*
 * Exercises BackgroundJobs, which runs posted work on another thread and passes the string each
 * job returns to that job's outcome callback. Outcomes run inside Poll or Finish on the thread
 * that calls them, so the tests collect them in plain vectors without a lock. Jobs held on a
 * promise keep the queue in a known half-done state, which Poll, Finish or the destructor then has
 * to deal with.
 */
#include "kestro/platform/engine/background_jobs.h"
#include "support/safety_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kestro::test {

namespace {

using engine::BackgroundJobs;

TEST(BackgroundJobs, OutcomesRunOnThePollingThreadInPostingOrderNeverInsidePost) {
    BackgroundJobs jobs;
    std::promise<void> release;
    // A shared_future can be copied into the job's closure, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> outcomes;
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> ranElsewhere{true};
    // The first job is held until released, so the second ends first on a free worker only if
    // ordering were broken; it runs after the first on the one worker.
    jobs.Post(
        [released] {
            released.wait();
            return std::string("first failed");
        },
        [&](const std::string& error) { outcomes.push_back(error); });
    jobs.Post(
        [&] {
            ranElsewhere = std::this_thread::get_id() != caller;
            return std::string();
        },
        [&](const std::string& error) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            outcomes.push_back(error.empty() ? "second ok" : error);
        });
    // The first job is still held, so Poll must return without waiting and deliver nothing; both
    // jobs stay pending.
    jobs.Poll();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(jobs.Pending(), 2u);
    // Must come before Finish, which waits for the posted jobs: the other way round the held job
    // would never end.
    release.set_value();
    jobs.Finish();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first failed", "second ok"}));
    EXPECT_TRUE(ranElsewhere);
    EXPECT_EQ(jobs.Pending(), 0u);
}

TEST(BackgroundJobs, PollRunsOnlyWhatHasEndedAndTheRestLater) {
    BackgroundJobs jobs;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> outcomes;
    jobs.Post([] { return std::string(); }, [&](const std::string&) { outcomes.push_back(1); });
    jobs.Post(
        [released] {
            released.wait();
            return std::string();
        },
        [&](const std::string&) { outcomes.push_back(2); });
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    // The first job ends at an unknown moment, so its outcome is polled for; the deadline only
    // keeps a broken build from looping for ever. The second job cannot end meanwhile, because it
    // waits for the promise.
    while (outcomes.empty() && std::chrono::steady_clock::now() < deadline) {
        jobs.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(outcomes, (std::vector<int>{1}));
    EXPECT_EQ(jobs.Pending(), 1u);
    release.set_value();
    jobs.Finish();
    EXPECT_EQ(outcomes, (std::vector<int>{1, 2}));
}

TEST(BackgroundJobs, DestructionFinishesThePostedJobsWithoutTheirOutcomes) {
    // Declared outside the block because the jobs write to it while the destructor of
    // BackgroundJobs is still running.
    std::atomic<int> ran{0};
    bool outcomeRan = false;
    {
        BackgroundJobs jobs;
        for (int i = 0; i < 3; ++i)
            jobs.Post(
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    ++ran;
                    return std::string();
                },
                [&](const std::string&) { outcomeRan = true; });
    }
    EXPECT_EQ(ran, 3);
    EXPECT_FALSE(outcomeRan);
}

}  // namespace

}  // namespace kestro::test
