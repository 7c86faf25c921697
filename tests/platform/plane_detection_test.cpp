/*
 * Checks how plane changes travel from the simulated AR world to the engine component that
 * announces them, and how hit tests are filtered. A report updates the world's plane list at once
 * and also queues a notification, which an enabled finder raises on the next tick. The fixture's
 * handler records the added ids of each notification, so the tests can compare both grouping and
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kestro/platform/ar/plane_detection.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;
using platform::ARHit;
using platform::ARHitTester;
using platform::ARPlane;
using platform::ARPlaneFinder;
using platform::ARPlanesChange;
using platform::TrackableType;

class PlaneDetectionTest : public ::testing::Test {
protected:
    PlaneDetectionTest() {
        world.engine().RegisterScene(0, "planes", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
        auto& origin = scene->CreateGameObject("AR Session Origin");
        manager = &origin.AttachComponent<ARPlaneFinder>();
        raycaster = &origin.AttachComponent<ARHitTester>();
        manager->planesChanged.Add([this](const ARPlanesChange& args) {
            // An entry is pushed even when nothing was added, so the length of the outer list is
            // the number of notifications raised.
            std::vector<std::uint64_t> ids;
            for (const auto& plane : args.added) ids.push_back(plane.id);
            raised.push_back(ids);
        });
    }

    kestro::test::TestWorld world;
    Scene* scene = nullptr;
    ARPlaneFinder* manager = nullptr;
    ARHitTester* raycaster = nullptr;
    // The added plane ids of each notification raised.
    std::vector<std::vector<std::uint64_t>> raised;
};

TEST_F(PlaneDetectionTest, ADetectingManagerRaisesEachNotificationOnceInItsNextUpdate) {
    world.ar().ReportNewPlanes(2);
    world.ar().ReportNewPlanes(1);
    EXPECT_TRUE(raised.empty());
    world.Tick();
    // Two reports in one frame stay two notifications, in the order reported, and ids count up
    // from 1 across them.
    EXPECT_EQ(raised, (std::vector<std::vector<std::uint64_t>>{{1, 2}, {3}}));
    world.Tick();
    EXPECT_EQ(raised.size(), 2u);
    EXPECT_EQ(world.ar().planes().size(), 3u);
}

TEST_F(PlaneDetectionTest, NotificationsWhileStoppedAreDropped) {
    // Runs one frame with detection on before it is stopped.
    world.Tick();
    manager->SetEnabled(false);
    world.ar().ReportNewPlanes(1);
    world.Tick();
    manager->SetEnabled(true);
    world.Tick();
    EXPECT_TRUE(raised.empty());
    // The queue is emptied even though no handler saw the report, so enabling the finder again
    // does not replay it.
    EXPECT_TRUE(world.ar().TakePending().empty());

    world.ar().ReportNewPlanes(1);
    world.Tick();
    // The dropped plane had already taken id 1, so the next one is 2.
    EXPECT_EQ(raised, (std::vector<std::vector<std::uint64_t>>{{2}}));
}

TEST_F(PlaneDetectionTest, StoppingFromAHandlerDropsTheRestOfTheFrame) {
    // Added after the fixture's handler, which still records the first notification. The second
    // was queued in the same frame and is lost, not kept for when the finder is enabled again.
    manager->planesChanged.Add([this](const ARPlanesChange&) { manager->SetEnabled(false); });
    world.ar().ReportNewPlanes(1);
    world.ar().ReportNewPlanes(1);
    world.Tick();
    manager->SetEnabled(true);
    world.Tick();
    EXPECT_EQ(raised, (std::vector<std::vector<std::uint64_t>>{{1}}));
}

TEST_F(PlaneDetectionTest, TheWorldKeepsItsPlanesUpToDate) {
    world.ar().ReportNewPlanes(2);
    // Taken as a copy, so the edit below reaches the world's list just through the report.
    ARPlane grown = world.ar().planes()[0];
    grown.size = {3.0f, 2.0f};
    ARPlanesChange change;
    change.updated.push_back(grown);
    change.removed.push_back(world.ar().planes()[1]);
    world.ar().ReportPlanesChanged(change);
    ASSERT_EQ(world.ar().planes().size(), 1u);
    EXPECT_EQ(world.ar().planes()[0].size, glm::vec2(3.0f, 2.0f));
    // No tick has run, so both reports are still queued: the new planes and the change.
    EXPECT_EQ(world.ar().TakePending().size(), 2u);
}

TEST_F(PlaneDetectionTest, HidingTrackablesHidesEveryPlane) {
    world.ar().ReportNewPlanes(3);
    manager->SetTrackablesActive(false);
    EXPECT_FALSE(manager->trackablesVisible());
    for (const auto& plane : world.ar().planes()) EXPECT_FALSE(plane.visible) << plane.id;
    manager->SetTrackablesActive(true);
    for (const auto& plane : world.ar().planes()) EXPECT_TRUE(plane.visible) << plane.id;
}

TEST_F(PlaneDetectionTest, RaycastReturnsTheMatchingHitsNearestFirst) {
    // Starts with a stale hit to show that a raycast without results empties the caller's list.
    std::vector<ARHit> hits{{.distance = 3.0f}};
    EXPECT_FALSE(raycaster->Raycast({0.5f, 0.5f}, hits)) << "no hits in the world";
    EXPECT_TRUE(hits.empty());

    ARHit far{.position = {0, 0, 4}, .distance = 4.0f, .planeId = 1};
    ARHit nearPoint{.distance = 0.5f, .planeId = 9, .type = TrackableType::FeaturePoints};
    ARHit nearPlane{.position = {0, 0, 1}, .distance = 1.0f, .planeId = 2};
    // Given out of order, so the ids 9, 2, 1 in the first case can only come from sorting by
    // distance.
    world.ar().SetHits({far, nearPoint, nearPlane});
    struct Case {
        TrackableType types;
        std::vector<std::uint64_t> ids;
    };
    const Case cases[] = {
        {TrackableType::All, {9, 2, 1}},
        {TrackableType::Planes, {2, 1}},
        {TrackableType::FeaturePoints, {9}},
        {TrackableType::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.types));
        // The return value must agree with the list: true exactly when some hit passed the filter.
        EXPECT_EQ(raycaster->Raycast({0.5f, 0.5f}, hits, c.types), !c.ids.empty());
        std::vector<std::uint64_t> ids;
        for (const auto& hit : hits) ids.push_back(hit.planeId);
        EXPECT_EQ(ids, c.ids);
    }
}

}  // namespace

}  // namespace kestro::test
