/*
 * Checks that a job from StartWorkerJob finishes while sixteen file-write jobs block on one atomic
 * flag, which the test opens only after it has noted the result.
 */
#include "kestro/platform/engine/worker_pool.h"
#include "support/safety_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kestro::test {
namespace {

// File writes that have not ended hold no decode back: they run on a pool of their own.
TEST(WorkerPool, AJobRunsWhileEveryFileWriterIsBusy) {
    std::atomic<bool> release{false};
    std::vector<std::shared_ptr<engine::WorkerJob<int>>> writes;
    for (int i = 0; i < 16; ++i)
        writes.push_back(engine::StartFileWriteJob([&release] {
            release.wait(false);
            return 0;
        }));
    auto decode = engine::StartWorkerJob([] { return 42; });
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    // Polls up to a deadline instead of calling Wait(), so a decode stuck behind the writes ends
    // in a failed check, not in a hang.
    while (!decode->isDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Noted before the release, since afterwards the decode would finish either way.
    const bool ranFirst = decode->isDone();
    EXPECT_GT(engine::WorkerJobsOutstanding(), 0) << "the writes are counted while they wait";
    release = true;
    release.notify_all();
    for (const auto& write : writes) write->Wait();
    EXPECT_TRUE(ranFirst) << "the decode waited for the writes";
    decode->Wait();
    EXPECT_EQ(decode->result(), 42);
}

}  // namespace
}  // namespace kestro::test
