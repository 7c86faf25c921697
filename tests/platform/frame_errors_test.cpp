// Errors thrown inside a frame (out of memory among them) never leave it: the hook or job that
// met one ends, the frame logs it and the scene goes on.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/worker_pool.h"
#include "support/engine_fixture.h"

namespace kestro::test {

namespace {

// Throws out of the hook named, on the frame it is told; counts its Updates.
class Thrower : public engine::Component {
public:
    Thrower(std::string hook, int* updates) : hook_(std::move(hook)), updates_(updates) {}
    void Start() override { MaybeThrow("Start"); }
    void Update() override {
        ++*updates_;
        MaybeThrow("Update");
    }
    void FixedUpdate() override { MaybeThrow("FixedUpdate"); }

private:
    void MaybeThrow(const std::string& hook) {
        if (hook == hook_) throw std::bad_alloc();
    }
    std::string hook_;
    int* updates_;
};

TEST_F(EngineTest, AHookThatThrowsEndsOnlyThatCallAndTheSceneGoesOn) {
    for (const std::string hook : {"Start", "Update", "FixedUpdate"}) {
        SCOPED_TRACE(hook);
        engine::LogCapture log;
        int thrower = 0, neighbour = 0;
        Load([&](engine::Scene& s) {
            s.CreateGameObject("thrower").AttachComponent<Thrower>(hook, &thrower);
            s.CreateGameObject("neighbour").AttachComponent<Thrower>("", &neighbour);
        });
        Frames(3, 0.02);  // one fixed step a frame; the first comes before the components start
        EXPECT_EQ(neighbour, 3) << "the other component ran every frame";
        EXPECT_EQ(thrower, 3) << "the thrower itself is called again in later frames";
        const int expected = hook == "Start" ? 1 : hook == "Update" ? 3 : 2;
        EXPECT_EQ(log.Count(hook + " of 'thrower' ended by an error (std::bad_alloc); the scene goes on"), expected)
            << ::testing::PrintToString(log.Texts());
    }
}

class Awaiter : public engine::Component {
public:
    engine::Routine AwaitJob(std::shared_ptr<engine::WorkerJob<int>> job, bool* resumedPastIt) {
        co_await job;
        const int value = job->result();
        *resumedPastIt = value >= 0;
    }
};

TEST_F(EngineTest, AWorkerJobThatThrowsHandsItsErrorToTheRoutineThatReadsItsResult) {
    engine::LogCapture log;
    Awaiter* awaiter = nullptr;
    Load([&](engine::Scene& s) { awaiter = &s.CreateGameObject("awaiter").AttachComponent<Awaiter>(); });
    auto job = engine::StartWorkerJob([]() -> int { throw std::bad_alloc(); });
    job->Wait();
    bool resumedPastIt = false;
    awaiter->StartRoutine(awaiter->AwaitJob(job, &resumedPastIt));
    Frames(2);
    EXPECT_EQ(log.Count("Routine ended by an error: std::bad_alloc"), 1) << ::testing::PrintToString(log.Texts());
    EXPECT_FALSE(resumedPastIt);
    Frames(2);  // and the frames go on
}

}  // namespace

}  // namespace kestro::test
