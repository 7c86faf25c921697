/*
 * Samples the heights of three loading dots over time to check their order and that the movement
 * ends. The fixture builds the dots in scene 0 and keeps their transforms, so the tests need only
 * advance the clock and compare.
 */
#include "kestro/shell/loading_animation.h"

#include <gtest/gtest.h>

#include <array>

#include "support/test_world.h"

namespace kestro::test {

namespace {

constexpr double kDt = 1.0 / 64.0;

class LoadingAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.engine().RegisterScene(0, "Dots", [this](engine::Scene& s) {
            auto& root = s.CreateGameObject("Dots");
            animation = &root.AttachComponent<LoadingAnimation>();
            for (auto*& d : dots) {
                // The loop variable is a reference to the pointer, so this fills the fixture's
                // array. The same order goes into the animation's list, which sets the order of
                // raising.
                d = &s.CreateGameObject("Dot", &root.transform()).transform();
                animation->dot.push_back(d);
            }
        });
        world.engine().LoadSceneNow(0);
    }

    std::array<float, 3> Heights() const {
        return {dots[0]->localPosition.y, dots[1]->localPosition.y, dots[2]->localPosition.y};
    }

    void ExpectHeights(const std::array<float, 3>& expected) const {
        const auto h = Heights();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[i], expected[i], 1e-3) << "dot " << i + 1;
    }

    kestro::test::TestWorld world;
    LoadingAnimation* animation = nullptr;
    std::array<engine::Transform*, 3> dots{};
};

// Samples fall at 0.5, 1.25, 2.0 and 2.75 seconds, one step of 0.75 apart. The fourth shows dot 1
// again, so a round takes 2.25 seconds.
TEST_F(LoadingAnimationTest, RaisesOneDotPerStepInTurn) {
    world.TickFor(0.5, kDt);
    ExpectHeights({20, 0, 0});
    world.TickFor(0.75, kDt);
    ExpectHeights({0, 20, 0});
    world.TickFor(0.75, kDt);
    ExpectHeights({0, 0, 20});
    world.TickFor(0.75, kDt);
    ExpectHeights({20, 0, 0});
}

TEST_F(LoadingAnimationTest, DotsStopMovingSixtySecondsAfterStart) {
    world.TickFor(59.0, kDt);
    const auto before = Heights();
    world.TickFor(0.75, kDt);
    EXPECT_NE(Heights(), before) << "still moving just before the minute";

    world.TickFor(1.0, kDt);
    const auto settled = Heights();
    // Four steps cover 3 seconds, more than one round of 2.25, so a loop still running would be
    // seen to move a dot.
    for (int i = 0; i < 4; ++i) {
        world.TickFor(0.75, kDt);
        EXPECT_EQ(Heights(), settled);
    }
    EXPECT_EQ(world.engine().RunningRoutines(), 0u);
}

}  // namespace

}  // namespace kestro::test
