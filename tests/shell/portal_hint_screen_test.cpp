/*
 * Checks the looping picture animation of the portal's hint screen by watching which of five
 * frames its icon shows. Watch advances the clock and records each change with its time, so a test
 * can compare both the order and the spacing of 0.1 seconds. Counting changes and running routines
 * also reveals a second loop left behind by a restart. Frames come either ready made or from a
 * worker job.
 */
#include "kestro/shell/portal_hint_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/test_world.h"

namespace kestro::test {

namespace {

constexpr double kDt = 1.0 / 100.0;

class HintScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The textures are empty and are told apart by their pointers alone, which is how Shown
        // finds the index.
        for (int i = 0; i < 5; ++i) frames.push_back(std::make_shared<engine::Texture>());
        world.engine().RegisterScene(0, "Hint", [this](engine::Scene& s) {
            auto& panel = s.CreateGameObject("Hint");
            panel.AttachComponent<engine::CanvasGroup>();
            icon = &s.CreateGameObject("Icon", &panel.transform()).AttachComponent<engine::Image>();
            hint = &panel.AttachComponent<Portal::HintScreen>();
            hint->sprites = frames;
            hint->icon = icon;
        });
        world.engine().LoadSceneNow(0);
    }

    int Shown() const {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (icon->sprite == frames[i]) return static_cast<int>(i);
        // -1 means that the icon shows none of the frames, for example before the loop has begun.
        return -1;
    }

    // Ticks for `seconds` and returns each change of the shown frame with its time.
    std::vector<std::pair<double, int>> Watch(double seconds) {
        std::vector<std::pair<double, int>> changes;
        int last = Shown();
        // 1/100 has no exact binary form, so summed ticks may end slightly short of the target.
        // The small margin prevents an extra tick.
        const double end = world.engine().time() + seconds - 1e-9;
        while (world.engine().time() < end) {
            world.Tick(kDt);
            // The assignment inside the call records the new frame and also makes it the one to
            // compare with next.
            if (Shown() != last) changes.emplace_back(world.engine().time(), last = Shown());
        }
        return changes;
    }

    kestro::test::TestWorld world;
    std::vector<std::shared_ptr<engine::Texture>> frames;
    engine::Image* icon = nullptr;
    Portal::HintScreen* hint = nullptr;
};

TEST_F(HintScreenTest, LoopsTheFramesAndShowsTheFirstAgainAfterOnePass) {
    const auto changes = Watch(1.0);
    ASSERT_GE(changes.size(), 7u);
    const double start = changes[0].first;
    // Seven changes show frames 0, 1, 2, 3, 4, 0, 1, which is one whole pass and the start of the
    // next. Times are taken relative to the first change.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(changes[i].second, i % 5) << "change " << i;
        EXPECT_NEAR(changes[i].first - start, 0.1 * i, 1e-9) << "change " << i;
    }
}

TEST_F(HintScreenTest, StartAnimationRestartsAtTheFirstFrameWithOneLoop) {
    Watch(0.25);
    ASSERT_EQ(Shown(), 2);
    hint->StartAnimation();
    // The first frame is back without a tick, so a restart does not wait for the next step of the
    // loop.
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(world.engine().RunningRoutines(), 1u);
    const double restartedAt = world.engine().time();
    // In 0.55 seconds one loop changes the frame at 0.1, 0.2, 0.3, 0.4 and 0.5, ending on frame 0
    // again.
    const auto changes = Watch(0.55);
    ASSERT_EQ(changes.size(), 5u) << "a second loop would change the frame more often";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(changes[i].second, (i + 1) % 5);
        EXPECT_NEAR(changes[i].first - restartedAt, 0.1 * (i + 1), 1e-9);
    }
}

// Frames still being painted when the screen starts are looped once painted, even when the
// animation was restarted while it waited for them.
TEST_F(HintScreenTest, FramesPaintedOnAWorkerAreLoopedOncePainted) {
    hint->StopAnimation();
    hint->sprites.clear();
    icon->sprite = nullptr;
    std::atomic<bool> release{false};
    hint->paintedSprites = engine::StartWorkerJob([&] {
        // The worker blocks while the flag is false, which holds the painting open for as long as
        // the test needs.
        release.wait(false);
        return frames;
    });
    hint->StartAnimation();
    world.Tick(kDt);
    hint->StartAnimation();
    world.Tick(kDt);
    // This must stay a check that does not return early, because the worker still waits on the
    // local flag and would outlive it.
    EXPECT_EQ(Shown(), -1) << "nothing to show yet";
    // The flag is set before the notification, since a woken worker that still read false would go
    // on waiting.
    release = true;
    release.notify_all();
    while (!hint->paintedSprites->isDone()) std::this_thread::yield();
    world.Tick(kDt);
    EXPECT_EQ(Shown(), 0);
    // Frame 0 is already shown, so 0.45 seconds bring frames 1 to 4. Two waiting loops would give
    // more changes.
    const auto changes = Watch(0.45);
    ASSERT_EQ(changes.size(), 4u) << "one loop";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(changes[i].second, i + 1);
    EXPECT_EQ(world.engine().RunningRoutines(), 1u);
}

TEST_F(HintScreenTest, StopAnimationKeepsTheShownFrame) {
    Watch(0.15);
    const int shown = Shown();
    hint->StopAnimation();
    // One second is ten frame periods, so a loop that was still running would have recorded
    // changes.
    EXPECT_TRUE(Watch(1.0).empty());
    EXPECT_EQ(Shown(), shown);
}

}  // namespace

}  // namespace kestro::test
