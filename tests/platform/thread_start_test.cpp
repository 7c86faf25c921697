// Threads that cannot start, in a child process whose address space leaves no room for a new
// thread's stack: the job they were for fails or runs anyway, it is logged, and nothing waits
// for it forever.

#include "kestro/platform/engine/thread_start.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "kestro/platform/engine/background_jobs.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/worker_pool.h"
#include "support/address_space_limit.h"

namespace kestro::test {

namespace {

using engine::BackgroundJobs;

constexpr std::size_t kRoomForSmallAllocations = 1u << 20;

class ThreadStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!AddressSpaceLimitsWork()) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
        // A fresh process for each child: no stacks of ended threads left to reuse.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// In the child: a hang ends the child instead of the test run.
void Watchdog() { ::alarm(30); }

TEST_F(ThreadStart, ABackgroundJobWithoutAThreadFailsWithTheReasonAndNothingWaitsForIt) {
    EXPECT_EXIT(
        {
            Watchdog();
            engine::LogCapture log;
            BackgroundJobs jobs;
            LimitAddressSpaceToCurrentUse(kRoomForSmallAllocations);
            bool ran = false;
            std::string outcome = "no outcome";
            jobs.Post(
                [&] {
                    ran = true;
                    return std::string();
                },
                [&](const std::string& error) { outcome = error; });
            BackgroundJobs::WaitForAll();  // returns: the job was never counted as running
            jobs.Poll();
            std::cerr << "outcome: " << outcome << "\nunfinished: " << BackgroundJobs::Unfinished() << "\nran: " << ran
                      << "\nlogged: " << log.Count(outcome) << "\n";
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0),
        "outcome: Background job: cannot start a thread \\(Resource temporarily unavailable\\)\n"
        "unfinished: 0\nran: 0\nlogged: 1\n");
}

TEST_F(ThreadStart, WorkerJobsRunOnTheCallingThreadWhenNoWorkerCanStart) {
    EXPECT_EXIT(
        {
            Watchdog();
            engine::LogCapture log;
            LimitAddressSpaceToCurrentUse(kRoomForSmallAllocations);
            auto first = engine::StartWorkerJob([] { return 6 * 7; });
            auto second = engine::StartWorkerJob([] { return 2; });
            std::cerr << "done: " << first->isDone() << second->isDone() << " result: " << first->result()
                      << "\noutstanding: " << engine::WorkerJobsOutstanding() << "\nlogged: "
                      << log.Count("Worker pool: cannot start a thread (Resource temporarily unavailable)") << "\n";
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "done: 11 result: 42\noutstanding: 0\nlogged: 1\n");
}

TEST(ThreadStartHelper, StartsTheBodyOnANewThread) {
    std::thread thread;
    std::thread::id ranOn;
    EXPECT_EQ(engine::StartThread(thread, "Test", [&] { ranOn = std::this_thread::get_id(); }), "");
    ASSERT_TRUE(thread.joinable());
    const auto id = thread.get_id();
    thread.join();
    EXPECT_EQ(ranOn, id);
}

}  // namespace

}  // namespace kestro::test
