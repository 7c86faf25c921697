/*
 * Checks the rotation convention of the engine and how transforms behave in a hierarchy. The Euler
 * tests work on bare quaternions; the others build objects in a scene from the fixture, set local
 * values and compare the world pose that follows from the parents. Reparenting is covered both
 * when it succeeds, keeping the world pose, and when it is refused because it would form a cycle.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/transform.h"
#include "support/engine_fixture.h"

namespace kestro::test {
namespace {

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(EulerTest, AnglesApplyZThenXThenYAndRoundTrip) {
    const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 180, 0}, {45, 270, 0}, {300, 15, 100}, {0, 90, 0}};
    for (const auto& euler : cases) {
        const glm::quat q = engine::QuatFromEuler(euler);
        const glm::quat back = engine::QuatFromEuler(engine::EulerFromQuat(q));
        // Rotations are compared, not angles, since different Euler triples can describe the same
        // turn. The absolute value is needed because q and -q are the same rotation, with a dot
        // product of -1.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << euler.x << "," << euler.y << "," << euler.z;
    }
    // 90 degrees about y turns forward (+z) to +x.
    ExpectVec(engine::QuatFromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    // Roll is applied before pitch: z then x.
    const glm::quat zThenX = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)) *
                             glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 0, 1));
    // A quaternion product applies its right factor first, so the roll about z stands on the
    // right.
    EXPECT_NEAR(std::abs(glm::dot(engine::QuatFromEuler({30, 0, 40}), zThenX)), 1.0f, 1e-6f);
}

TEST_F(EngineTest, WorldPoseFollowsTheParentAndReparentingKeepsIt) {
    auto& scene = Load();
    auto& parent = scene.CreateGameObject("parent").transform();
    auto& child = scene.CreateGameObject("child", &parent).transform();
    parent.localPosition = {1, 2, 3};
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.localScale = glm::vec3(2.0f);
    child.localPosition = {0, 0, 1};
    // The parent scales (0, 0, 1) to (0, 0, 2), turns it to (2, 0, 0) and adds (1, 2, 3), giving
    // (3, 2, 3).
    ExpectVec(child.position(), {3, 2, 3});
    ExpectVec(child.ToLocalPoint(child.position()), {0, 0, 0});
    ExpectVec(parent.ToLocalPoint({3, 2, 3}), {0, 0, 1});

    // With true the world pose is kept: the child's local values must take over what the parent
    // contributed, including its scale of 2.
    child.SetParent(nullptr, true);
    ExpectVec(child.position(), {3, 2, 3});
    ExpectVec(child.scaleInWorld(), {2, 2, 2});
    EXPECT_EQ(parent.childCount(), 0);
}

TEST_F(EngineTest, AParentingCycleIsRefusedWithALineNamingBothObjects) {
    auto& scene = Load();
    auto& root = scene.CreateGameObject("root").transform();
    auto& child = scene.CreateGameObject("child", &root).transform();
    auto& grandchild = scene.CreateGameObject("grandchild", &child).transform();
    struct Case {
        engine::Transform* moved;
        engine::Transform* under;
        std::string line;
    };
    const std::string rest =
        ": that is the object itself or one of its children, and a cycle would form; the parent stays";
    for (const Case& c : {Case{&root, &root, "'root' cannot be parented under 'root'" + rest},
                          Case{&root, &child, "'root' cannot be parented under 'child'" + rest},
                          Case{&root, &grandchild, "'root' cannot be parented under 'grandchild'" + rest},
                          Case{&child, &grandchild, "'child' cannot be parented under 'grandchild'" + rest}}) {
        // A fresh capture for each case, so the comparison sees just the one line that this
        // refusal logs.
        engine::LogCapture log;
        c.moved->SetParent(c.under, true);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    }
    // The refused calls must leave the tree as it was built, in the parent links and in the child
    // count alike.
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(child.parent(), &root);
    EXPECT_EQ(grandchild.parent(), &child);
    EXPECT_EQ(root.childCount(), 1);
}

TEST_F(EngineTest, LookAtPointsForwardAtTheTarget) {
    auto& scene = Load();
    auto& t = scene.CreateGameObject("t").transform();
    t.localPosition = {0, 1, 0};
    t.LookAt({5, 1, 0});
    ExpectVec(t.forward(), {1, 0, 0});
    ExpectVec(t.up(), {0, 1, 0});
    // Forward is +z at rest, so facing +x is a yaw of 90. The tolerance is wider because these are
    // degrees.
    ExpectVec(t.eulerAngles(), {0, 90, 0}, 1e-3f);
}

}  // namespace
}  // namespace kestro::test
