/*
 * Checks how PortalController places, scales and resets the portal, and when it raises plane
 * events. A test edits the document if it needs other values, loads the scene through
 * PortalSceneTest to the state it starts from, then calls the controller directly and reads back
 * transforms, materials and log text. Hits and planes are fed by hand through world.ar(), so the
 * expected numbers follow from what the test set. Document edits have to come before the load,
 * which serves a snapshot of the document.
 */
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/portal/portal_controller.h"
#include "portal/portal_scene_fixture.h"

namespace kestro::test {
namespace {

using PortalPlacement = PortalSceneTest;

// Rotations equal up to the sign of the quaternion.
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so 1e-6 allows about 0.16 degrees.
    // The message prints the angle of the actual rotation, not the difference.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-6f) << glm::degrees(glm::angle(actual)) << " degrees";
}

struct CameraPose {
    glm::vec3 position;
    glm::vec3 euler;  // degrees: pitch x, heading y, roll z
};

TEST_F(PortalPlacement, StandsBelowTheMarkerAtHeightZeroTurnedToTheCamerasHeadingOnly) {
    // These values differ from the default document's, so finding them on the objects at the end
    // shows that they came from this document.
    document["portal"]["hexParentScaleVector"] = "1.5,1.5,1.5";
    document["portal"]["hexParentRotationVector"] = "0,45,0";
    document["portal"]["hexParentPosition"] = "0,0.25,0.5";
    document["portal"]["skydomeScale"] = "8,8,8";
    document["portal"]["skydomeRotation"] = "0,90,0";
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    auto& controller = Only<Portal::PortalController>();
    auto& camera = Object("AR Camera").transform();
    auto& portal = Object("PlanelessPortal").transform();

    for (const CameraPose pose :
         {CameraPose{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, CameraPose{{0.5f, 1.6f, -1.0f}, {-40.0f, 30.0f, 0.0f}},
          CameraPose{{-2.0f, 3.0f, 4.0f}, {25.0f, 200.0f, 0.0f}},
          CameraPose{{1.0f, -0.7f, 2.0f}, {80.0f, 315.0f, 0.0f}},
          CameraPose{{0.0f, 1.2f, 0.0f}, {20.0f, 0.0f, 0.0f}}}) {
        SCOPED_TRACE(testing::Message() << "heading " << pose.euler.y << ", pitch " << pose.euler.x);
        camera.SetPosition(pose.position);
        camera.SetEulerAngles(pose.euler);
        // Read after the camera has moved and before the placement, so the portal is compared with
        // the marker's place for this very pose.
        const glm::vec3 marker = Object("PortalPosition").transform().position();
        controller.PlacePlanelessPortal();
        EXPECT_EQ(portal.position().y, 0.0f);
        EXPECT_FLOAT_EQ(portal.position().x, marker.x);
        EXPECT_FLOAT_EQ(portal.position().z, marker.z);
        // Pitch is dropped: the pose with pitch -40 and heading 30 must give the rotation of (0,
        // 30, 0).
        ExpectSameRotation(portal.rotation(), engine::QuatFromEuler({0.0f, pose.euler.y, 0.0f}));
    }

    auto& hex = Object("HexParent").transform();
    // Local values are checked, so the last pose of the loop does not enter into them. Exact
    // comparison works because 1.5, 0.25 and 0.5 have exact binary forms.
    EXPECT_EQ(hex.localScale, glm::vec3(1.5f));
    ExpectSameRotation(hex.localRotation, engine::QuatFromEuler({0.0f, 45.0f, 0.0f}));
    EXPECT_EQ(hex.localPosition, glm::vec3(0.0f, 0.25f, 0.5f));
    auto& dome = Object("SkyDome").transform();
    EXPECT_EQ(dome.localScale, glm::vec3(8.0f));
    ExpectSameRotation(dome.localRotation, engine::QuatFromEuler({0.0f, 90.0f, 0.0f}));
}

TEST_F(PortalPlacement, AMalformedVectorTextKeepsTheScenesValue) {
    // Two ways to have no usable vector: too few numbers, and no key at all. Both leave the scale
    // at 1, and each has its own log text.
    document["portal"]["hexParentScaleVector"] = "1,2";
    document["portal"].erase("skydomeScale");
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    Only<Portal::PortalController>().PlacePlanelessPortal();
    EXPECT_EQ(Object("HexParent").transform().localScale, glm::vec3(1.0f));
    EXPECT_EQ(Object("SkyDome").transform().localScale, glm::vec3(1.0f));
    EXPECT_TRUE(world.log().Contains("portal.hexParentScaleVector is not applied; the scene's value stays"));
    EXPECT_TRUE(world.log().Contains("portal.skydomeScale is missing; the scene's value stays"));
}

TEST_F(PortalPlacement, DebugResetMakesTheStoneTransparentAndReplaysTheOpening) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
    auto& controller = Only<Portal::PortalController>();
    // The references are taken once and read on both sides of the reset, so the test relies on the
    // renderers keeping their material objects.
    auto& stone = *Get<engine::MeshRenderer>("PortalStone").material();
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    auto& fire = Get<engine::MeshRenderer>("PortalFire");
    EXPECT_EQ(stone.GetColor("_Color").a, 1.0f) << "the stone starts opaque";

    controller.DebugReset();
    EXPECT_EQ(stone.GetColor("_Color"), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(dome.GetFloat("_Opacity"), 0.0f);
    // The fire is on only during the opening, so waiting for it first proves that the opening
    // really started before its end is awaited.
    ASSERT_TRUE(TickUntil([&] { return fire.enabled(); })) << "the opening did not play again";
    ASSERT_TRUE(TickUntil([&] { return dome.GetFloat("_Opacity") >= 1.0f; }));
    EXPECT_FALSE(fire.enabled());
    EXPECT_TRUE(Get<engine::MeshRenderer>("PortalStone").enabled());
    // The replay brings the dome back but not the stone's alpha: the renderer is enabled, yet the
    // stone stays transparent.
    EXPECT_EQ(stone.GetColor("_Color"), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
}

TEST_F(PortalPlacement, OnAPlaneThePortalTakesTheNearestHitAndFacesTheCamera) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    auto& controller = Only<Portal::PortalController>();
    auto& arPortal = Object("ARPortal");

    // With no hit set yet, the call must neither activate the portal nor move it.
    controller.PlacePortal();
    EXPECT_FALSE(arPortal.activeFlag());
    EXPECT_EQ(arPortal.transform().position(), glm::vec3(0.0f));

    platform::ARHit far;
    far.position = {0.0f, -1.0f, 6.0f};
    far.distance = 6.0f;
    platform::ARHit near;
    near.position = {1.0f, -1.4f, 2.0f};
    near.distance = 2.5f;
    // The far hit comes first in the list, so code that simply took the first entry would fail;
    // the distances 6.0 and 2.5 decide.
    world.ar().SetHits({far, near});
    auto& camera = Object("AR Camera").transform();
    camera.SetPosition({-1.0f, 0.3f, -2.0f});
    controller.PlacePortal();

    EXPECT_TRUE(arPortal.activeFlag());
    const auto& portal = arPortal.transform();
    EXPECT_EQ(portal.position(), near.position);
    // From the hit at (1, -1.4, 2) to the camera at (-1, 0.3, -2) is (-2, 1.7, -4). The height is
    // left out so that the portal turns to the camera without tilting.
    const glm::vec3 toCamera = glm::normalize(glm::vec3(-2.0f, 0.0f, -4.0f));
    EXPECT_NEAR(glm::dot(portal.forward(), toCamera), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(portal.up(), glm::vec3(0.0f, 1.0f, 0.0f)), 1.0f, 1e-5f);
}

TEST_F(PortalPlacement, AdjustScaleGrowsOrShrinksTheOnPlanePortalUniformly) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    auto& controller = Only<Portal::PortalController>();
    // The amount is added to the scale, not multiplied: 1 - 0.1 = 0.9, then 0.9 + 0.25 = 1.15.
    controller.AdjustScale(-0.1f);
    EXPECT_EQ(Object("ARPortal").transform().localScale, glm::vec3(0.9f));
    EXPECT_TRUE(world.log().Contains("Portal scale (0.9, 0.9, 0.9)"));
    controller.AdjustScale(0.25f);
    EXPECT_EQ(Object("ARPortal").transform().localScale, glm::vec3(1.15f));
}

TEST_F(PortalPlacement, PlaneEventsAreRaisedOnlyWhileDetecting) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    auto& controller = Only<Portal::PortalController>();
    int found = 0;
    controller.PlaneFound.Add([&] { ++found; });
    // The scene is still in onboarding and the controller is not detecting, so this plane must
    // raise nothing.
    world.ar().ReportNewPlanes(1);
    world.Tick();
    EXPECT_EQ(found, 0);

    controller.Restart();
    world.ar().ReportNewPlanes(1);
    world.Tick();
    // An update of a known plane counts as well: one event for the added plane and one for this
    // makes 2. It reuses the first plane in the list, so a plane must have been reported before.
    world.ar().ReportPlanesChanged({.added = {}, .updated = {world.ar().planes().front()}, .removed = {}});
    world.Tick();
    EXPECT_EQ(found, 2);

    controller.StopPlaneTracking();
    world.ar().ReportNewPlanes(3);
    world.Tick();
    EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace kestro::test
