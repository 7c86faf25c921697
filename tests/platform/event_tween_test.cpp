/*
 * Tests engine::Event, the list of handlers that game code raises, and the tweens that change a
 * value over several frames. Both can tie a callback to an owner, and the engine tests check that
 * destroying the owner silences the callback, even in the middle of a raise. Tween times are
 * counted in frames of 1/60 s through the fixture's Frames, so a 0.5 s fade takes 30 of them and
 * completions can be compared with exact engine times.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/tween.h"
#include "kestro/platform/engine/ui.h"
#include "support/engine_fixture.h"

namespace kestro::test {
namespace {

TEST(EventTest, HandlersRunInOrderAddedTwiceRunTwiceAndRemoveByToken) {
    engine::Event<int> event;
    std::vector<std::string> calls;
    event.Invoke(1);  // empty: nothing happens
    auto a = event.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    auto handler = [&](int v) { calls.push_back("b" + std::to_string(v)); };
    event.Add(handler);
    // The same callable added again is a separate entry with its own token, so removing b2 leaves
    // the earlier copy in place.
    auto b2 = event.Add(handler);
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b1"}));
    EXPECT_TRUE(event.Remove(b2));
    EXPECT_FALSE(event.Remove(b2));
    event.Remove(a);
    calls.clear();
    event.Invoke(2);
    // The text is the handler's letter and the raised value 2: one "b" handler is left, and "a" is
    // gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"b2"}));
}

TEST(EventTest, EarlyGroupRunsFirstEachGroupInTheOrderAdded) {
    engine::Event<> event;
    std::vector<std::string> calls;
    // The name is captured by copy because the handler outlives this call; only the shared list is
    // captured by reference.
    auto note = [&](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    event.Add(note("a"));
    event.AddEarly(note("early1"));
    const auto removed = event.Add(note("b"));
    event.AddEarly(note("early2"));
    event.Add(note("a"));
    EXPECT_TRUE(event.Remove(removed));
    EXPECT_FALSE(event.Remove(removed));

    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"early1", "early2", "a", "a"}));
}

TEST(EventTest, HandlersAddedWhileRaisingWaitForTheNextRaise) {
    engine::Event<> event;
    int late = 0;
    // Each raise adds one more early handler. The first raise must not run the one it has just
    // added, and the second runs that one but not its own addition, so late goes 0, then 1.
    event.Add([&] { event.AddEarly([&] { ++late; }); });
    event.Invoke();
    EXPECT_EQ(late, 0);
    event.Invoke();
    EXPECT_EQ(late, 1);
}

TEST_F(EngineTest, AnOwnedHandlerStopsAndIsDroppedWhenItsOwnerIsDestroyed) {
    auto& scene = Load();
    auto& owner = scene.CreateGameObject("owner");
    auto& ownerPart = owner.AttachComponent<engine::CanvasGroup>();
    engine::Event<int> event;
    std::vector<std::string> calls;
    event.Add([&](int v) { calls.push_back("free" + std::to_string(v)); });
    event.AddEarly(ownerPart, [&](int v) { calls.push_back("early" + std::to_string(v)); });
    event.Add(owner, [&](int v) { calls.push_back("object" + std::to_string(v)); });
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"early1", "free1", "object1"}));

    // An owner can be a component or a whole object. Destroying the component drops just the early
    // handler (3 to 2), and destroying the object drops its own (2 to 1).
    engine::Destroy(&ownerPart);
    EXPECT_EQ(event.Count(), 2u);
    engine::Destroy(&owner);
    EXPECT_EQ(event.Count(), 1u);
    calls.clear();
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"free2"}));
}

TEST_F(EngineTest, AnOwnerDestroyedWhileRaisingSkipsItsLaterHandlersAtOnce) {
    auto& scene = Load();
    auto& first = scene.CreateGameObject("first");
    auto& second = scene.CreateGameObject("second");
    engine::Event<> event;
    std::vector<std::string> calls;
    event.Add(first, [&] {
        calls.push_back("first");
        // The second object goes before its turn, and the first goes while its own handler is
        // running. That handler still finishes, but "second" and "first again" are skipped in this
        // same raise.
        engine::Destroy(&second);
        engine::Destroy(&first);
    });
    event.Add(second, [&] { calls.push_back("second"); });
    event.Add([&] { calls.push_back("free"); });
    event.Add(first, [&] { calls.push_back("first again"); });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "free"}));
    EXPECT_EQ(event.Count(), 1u);
}

TEST_F(EngineTest, AnOwnedCompletionIsSkippedOnceItsOwnerIsGone) {
    auto& scene = Load();
    auto& group = scene.CreateGameObject("panel").AttachComponent<engine::CanvasGroup>();
    auto& owner = scene.CreateGameObject("owner");
    bool completed = false;
    // The owner guards only the callback: the fade belongs to the group, so it still runs to its
    // end after the owner is destroyed.
    engine::FadeCanvasGroup(group, 1.0f, 0.1).OnComplete(owner, [&] { completed = true; });
    Frames(2);
    engine::Destroy(&owner);
    Frames(10);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_FALSE(completed);
}

TEST(EaseTest, EndpointsAndShape) {
    for (auto ease : {engine::Ease::Linear, engine::Ease::OutQuad, engine::Ease::InQuad, engine::Ease::InOutQuad,
                      engine::Ease::OutBounce}) {
        EXPECT_FLOAT_EQ(engine::Evaluate(ease, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(engine::Evaluate(ease, 1.0f), 1.0f);
    }
    // OutQuad is 1 - (1 - t)^2, so t = 0.5 gives 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(engine::Evaluate(engine::Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_NEAR(engine::Evaluate(engine::Ease::OutBounce, 0.5f), 0.765625f, 1e-6f);
}

TEST_F(EngineTest, AFadeCompletesAtItsDurationAndStartsTheFrameAfterItWasMade) {
    auto& scene = Load();
    auto& group = scene.CreateGameObject("panel").AttachComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    // A negative time means the completion has not run yet.
    double completedAt = -1.0;
    engine::FadeCanvasGroup(group, 1.0f, 0.5).OnComplete([&] { completedAt = engine.time(); });
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    Frames(1);
    // One frame is 1/60 s of a 0.5 s fade, so the eased position is (1/60) / 0.5 = 1/30.
    EXPECT_NEAR(group.alpha, engine::Evaluate(engine::Ease::OutQuad, 1.0f / 30.0f), 1e-5);
    // These make 29 frames in all, one short of the 30 that 0.5 s needs; the next frame completes
    // the fade.
    Frames(28);
    EXPECT_LT(completedAt, 0.0);
    Frames(1);
    EXPECT_NEAR(completedAt, 0.5, 1e-9);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}

TEST_F(EngineTest, TheLaterOfTwoTweensOnOneValueIsAppliedLastAndBothComplete) {
    auto& scene = Load();
    auto& group = scene.CreateGameObject("panel").AttachComponent<engine::CanvasGroup>();
    group.alpha = 0.0f;
    std::vector<double> completions;
    engine::FadeCanvasGroup(group, 1.0f, 0.5).OnComplete([&] { completions.push_back(engine.time()); });
    Frames(12);  // 0.2 s
    // Starts at 0.2 s and so ends at 0.7 s. Until 0.5 s both fades write alpha each frame, and
    // neither cancels the other, which is why two completions are expected.
    engine::FadeCanvasGroup(group, 0.0f, 0.5).OnComplete([&] { completions.push_back(engine.time()); });
    Frames(60);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_NEAR(completions[0], 0.5, 1e-9);
    EXPECT_NEAR(completions[1], 0.7, 1e-9);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
}

TEST_F(EngineTest, AZeroDurationTweenCompletesAtTheNextFrameAndATweenOnADestroyedTargetStops) {
    auto& scene = Load();
    int completed = 0;
    // Even with no duration the completion is not called from inside the making call; it waits for
    // the next frame.
    engine::TweenValue(0.0f, 1.0f, 0.0, nullptr).OnComplete([&] { ++completed; });
    EXPECT_EQ(completed, 0);
    Frames(1);
    EXPECT_EQ(completed, 1);

    auto& go = scene.CreateGameObject("text");
    auto& text = go.AttachComponent<engine::Text>();
    engine::FadeText(text, 0.0f, 1.0).OnComplete([&] { ++completed; });
    Frames(2);
    engine::Destroy(&go);
    // 120 frames are 2 s, well past the 1 s fade, so a completion still to come would have shown
    // up. The count stays at 1 from the first tween, and the stopped one no longer counts as
    // active.
    Frames(120);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

TEST_F(EngineTest, MoveLocalYWithOutBounceEndsAtTheTarget) {
    auto& scene = Load();
    auto& dot = scene.CreateGameObject("dot").transform();
    dot.localPosition = {3.0f, 0.0f, 1.0f};
    engine::MoveLocalY(dot, 20.0f, 0.3).SetEase(engine::Ease::OutBounce);
    // 0.3 s is 18 frames; one more leaves room for rounding. The tween must land on the target
    // exactly and leave x as it was.
    Frames(19);
    EXPECT_FLOAT_EQ(dot.localPosition.y, 20.0f);
    EXPECT_FLOAT_EQ(dot.localPosition.x, 3.0f);
}

}  // namespace
}  // namespace kestro::test
