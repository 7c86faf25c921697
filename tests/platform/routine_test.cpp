/*
 * Checks when coroutines run on the engine's frames and when they are dropped, along with named
 * delayed calls. A runner component appends a line to a shared log from its routines and from
 * Update, so a comparison of the whole log fixes the order inside a frame as well as the frame
 * number. Routines start on a component, and their lifetime is tied to it and to its game object
 * being active.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/platform/engine/async_operation.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/rendering.h"
#include "support/engine_fixture.h"

namespace kestro::test {
namespace {

// Makes completion callable from a test, which decides the moment at which the awaited request is
// done.
class Operation : public engine::LoadProgress {
public:
    void Finish() { MarkDone(); }
};

struct Runner : engine::Component {
    // Has to be set before the first frame or routine, since Update and the routines write through
    // it unchecked.
    std::vector<std::string>* log = nullptr;

    engine::Routine Frames() {
        log->push_back("start@" + std::to_string(engine::Engine::Current().frameCount()));
        co_await engine::NextFrame{};
        log->push_back("next@" + std::to_string(engine::Engine::Current().frameCount()));
    }
    engine::Routine Seconds(double s) {
        co_await engine::WaitSeconds{s};
        log->push_back("after@" + std::to_string(engine::Engine::Current().frameCount()));
    }
    engine::Routine Child() {
        log->push_back("child");
        co_await engine::NextFrame{};
        log->push_back("child done");
    }
    engine::Routine Parent() {
        log->push_back("parent");
        // The child runs to its own first wait within this call; the parent goes on in the frame
        // in which the child ends.
        co_await Child();
        log->push_back("parent done@" + std::to_string(engine::Engine::Current().frameCount()));
    }
    // The pointer is taken by value, so the suspended routine itself holds a share of the request.
    engine::Routine Await(std::shared_ptr<Operation> op) {
        co_await op;
        log->push_back("operation done");
    }
    engine::Routine AtEnd() {
        co_await engine::EndOfFrame{};
        log->push_back("end of frame");
    }
    void Update() override { log->push_back("update"); }
};

class RoutineTest : public EngineTest {
protected:
    Runner& MakeRunner() {
        auto& scene = Load();
        auto& runner = scene.CreateGameObject("runner").AttachComponent<Runner>();
        // Set before the frame below, whose Update already writes to the log. Clearing afterwards
        // drops that entry, and tests begin at frame 1 with an empty log.
        runner.log = &log;
        Frames(1);
        log.clear();
        return runner;
    }
    std::vector<std::string> log;
};

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnceThenResumesNextFrame) {
    auto& runner = MakeRunner();
    runner.StartRoutine(runner.Frames());
    EXPECT_EQ(log, (std::vector<std::string>{"start@1"}));
    engine.Tick(1.0 / 60.0);
    // The resumed part comes after Update in the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start@1", "update", "next@2"}));
}

TEST_F(RoutineTest, WaitSecondsResumesAtTheFirstFrameAtOrPastTheDelay) {
    auto& runner = MakeRunner();
    runner.StartRoutine(runner.Seconds(0.5));
    // Half a second is 30 frames of 1/60. Starting at frame 1, 29 frames end just short of the
    // delay and the next one, frame 31, reaches it.
    Frames(29);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("after"); }), 0);
    Frames(1);
    EXPECT_EQ(log.back(), "after@31");
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesTheCallerWhenItEnds) {
    auto& runner = MakeRunner();
    runner.StartRoutine(runner.Parent());
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child", "update", "child done", "parent done@2"}));
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

TEST_F(RoutineTest, EndOfFrameComesAfterUpdateAndRendering) {
    struct Marker : engine::FrameRenderer {
        std::vector<std::string>* log;
        void Render(engine::Engine&) override { log->push_back("render"); }
    } marker;
    marker.log = &log;
    engine.services().renderer = &marker;
    auto& runner = MakeRunner();
    runner.StartRoutine(runner.AtEnd());
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"update", "render", "end of frame"}));
    // The marker is a local object, so the engine must let go of it before it goes out of scope.
    engine.services().renderer = nullptr;
}

TEST_F(RoutineTest, ADestroyedComponentsRoutineNeverResumesAndItsRequestIsAbandoned) {
    auto& runner = MakeRunner();
    auto op = std::make_shared<Operation>();
    runner.StartRoutine(runner.Await(op));
    EXPECT_GT(op.use_count(), 1);
    engine::Destroy(&runner.gameObject());
    // Checked before another frame runs, so the share must be released by Destroy itself.
    EXPECT_EQ(op.use_count(), 1) << "the routine's hold on the request ends with the component";
    // Finishing the request afterwards must not wake the routine that was waiting for it.
    op->Finish();
    Frames(2);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "operation done") == log.end());
}

TEST_F(RoutineTest, ARequestIsSeenDoneOnlyInALaterFrame) {
    auto& runner = MakeRunner();
    auto op = std::make_shared<Operation>();
    runner.StartRoutine(runner.Await(op));
    op->Finish();
    Frames(1);
    EXPECT_EQ(log.back(), "operation done");
}

TEST_F(RoutineTest, DeactivationStopsRoutinesAndStartingOnAnInactiveObjectFails) {
    // Created first so that it is listening when the refused start below writes its message.
    engine::LogCapture capture;
    auto& runner = MakeRunner();
    runner.StartRoutine(runner.Frames());
    runner.gameObject().SetActive(false);
    Frames(2);
    // Neither a resumed routine nor an Update appears, since an inactive object gets no updates
    // either.
    EXPECT_EQ(log, (std::vector<std::string>{"start@1"}));
    EXPECT_FALSE(runner.StartRoutine(runner.Frames()));
    EXPECT_TRUE(capture.Contains("Coroutine couldn't be started because the game object 'runner' is inactive!"));
}

TEST_F(RoutineTest, StopAllRoutinesWhileOneIsRunningEndsItSafely) {
    struct SelfStopper : engine::Component {
        int passes = 0;
        engine::Routine Loop() {
            for (;;) {
                ++passes;
                co_await engine::NextFrame{};
                // Ends the very routine that is making this call, yet the lines after it still
                // run, so its state must live until it returns.
                StopAllRoutines();
                StartRoutine(Loop());
                co_return;
            }
        }
    };
    auto& scene = Load();
    auto& s = scene.CreateGameObject("s").AttachComponent<SelfStopper>();
    s.StartRoutine(s.Loop());
    Frames(5);
    // The first start counts one pass at once, and each of the 5 frames starts a fresh loop that
    // counts another: 1 + 5 = 6.
    EXPECT_EQ(s.passes, 6);
    EXPECT_EQ(engine.RunningRoutines(), 1u);
}

TEST_F(EngineTest, DelayedCallsRunOnceAfterTheirDelayAndDieWithTheirOwner) {
    auto& scene = Load();
    auto& go = scene.CreateGameObject("timer");
    auto& c = go.AttachComponent<engine::Component>();
    int calls = 0;
    c.Invoke("Hide", 0.2, [&] { ++calls; });
    EXPECT_TRUE(c.HasNamedCall("Hide"));
    // A delay of 0.2 seconds is 12 frames of 1/60, so 11 frames are just too few.
    Frames(11);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Frames(30);
    EXPECT_EQ(calls, 1);

    c.Invoke("Hide", 0.1, [&] { ++calls; });
    // Destroyed while the second call is still waiting, so the count must stay at 1.
    engine::Destroy(&go);
    Frames(30);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kestro::test
