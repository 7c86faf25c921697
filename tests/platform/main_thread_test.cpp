/*
 * Checks which thread may call into the engine. While an engine runs, a call from any other thread
 * is logged by name and has no effect; with none running, every thread counts as the main one. The
 * role belongs to the thread that constructed the engine and ends with it. Work on other threads
 * goes through a helper that joins before returning, so plain locals can be shared without a lock.
 */
#include "kestro/platform/engine/main_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/routine.h"
#include "support/engine_fixture.h"

namespace kestro::test {
namespace {

// Runs the calls on a thread of their own and waits for it, so the log is read after.
void OnAnotherThread(const std::function<void()>& calls) { std::thread(calls).join(); }

const std::string kOffMain = " was called from a thread that is not the main thread; call it from the main thread";

TEST_F(EngineTest, CallsFromAnotherThreadAreLoggedAndLeftUndone) {
    engine::GameObject* holderObject = nullptr;
    engine::Component* holder = nullptr;
    Load([&](engine::Scene& s) {
        holderObject = &s.CreateGameObject("holder");
        holder = &holderObject->AttachComponent<HookRecorder>(&hooks);
    });
    engine::Event<int> raised;
    int seen = 0;
    raised.Add([&](int value) { seen = value; });
    bool ran = false;
    // Baseline for both halves of the test: the refused Tick must leave it unchanged, and the
    // later one must raise it by exactly one.
    const long frames = engine.frameCount();

    engine::LogCapture log;
    OnAnotherThread([&] {
        engine.Tick(1.0 / 60.0);
        raised.Invoke(7);
        engine::Destroy(holder);
        engine::Destroy(holderObject);
        EXPECT_FALSE(holder->StartRoutine([](bool& flag) -> engine::Routine {
            flag = true;
            co_return;
        }(ran)));
        EXPECT_EQ(engine::Now(), 0.0);
        engine.activeScene()->CreateGameObject("late");
    });

    // The lines follow the order of the calls above. Destroying the component and destroying its
    // object give the same text, since a component is reported under its object's name, and the
    // refused creation is logged under the name it asked for.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"Tick" + kOffMain, "Event.Invoke" + kOffMain, "Destroy on 'holder'" + kOffMain,
                                        "Destroy on 'holder'" + kOffMain, "StartRoutine on 'holder'" + kOffMain,
                                        "Now" + kOffMain, "CreateGameObject on 'late'" + kOffMain}));
    EXPECT_EQ(engine.frameCount(), frames);
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(holderObject->IsAlive());
    EXPECT_TRUE(holder->IsAlive());
    EXPECT_FALSE(ran);

    // Drops the refusals, so the emptiness check at the end covers only the main thread's calls.
    log.Clear();
    engine.Tick(1.0 / 60.0);
    // The same calls now take effect, which shows that the refused ones left the event and the
    // objects usable.
    raised.Invoke(7);
    engine::Destroy(holderObject);
    EXPECT_EQ(engine.frameCount(), frames + 1);
    EXPECT_EQ(seen, 7);
    EXPECT_FALSE(holderObject->IsAlive());
    EXPECT_TRUE(log.Texts().empty()) << "the main thread is not checked out";
}

TEST(MainThread, AnyThreadIsTheMainOneWhileNoEngineRuns) {
    ASSERT_FALSE(engine::Engine::HasCurrent());
    engine::LogCapture log;
    bool onMain = false;
    OnAnotherThread([&] { onMain = engine::OnMainThread("Check"); });
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(log.Texts().empty());
}

TEST(MainThread, IsTheThreadThatMadeTheRunningEngine) {
    engine::LogCapture log;
    OnAnotherThread([] {
        // Lives only inside this lambda, so it is already destroyed when the thread is joined and
        // the checks below run.
        engine::Engine other{engine::Services{}};
        EXPECT_TRUE(engine::OnMainThread("Check"));
    });
    EXPECT_FALSE(engine::Engine::HasCurrent());
    EXPECT_TRUE(engine::OnMainThread("Check")) << "the engine that ended no longer holds the main thread";
    EXPECT_TRUE(log.Texts().empty());
}

}  // namespace
}  // namespace kestro::test
