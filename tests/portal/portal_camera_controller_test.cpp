/*
 * Checks when the camera counts as inside the dome, read from the stencil value on the dome's
 * material and the cull mode on the door's. DoorSide builds a bare scene with a sensing volume at
 * the door and moves a small sphere through it, one tick per position. The last test repeats the
 * crossing in the loaded portal scene.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/portal/portal_camera_controller.h"
#include "portal/portal_scene_fixture.h"

namespace kestro::test {
namespace {

using Controller = Portal::PortalCameraController;

// A door at the origin with no turn, so that the camera's local y is its world y exactly.
class DoorSide : public ::testing::Test {
protected:
    DoorSide() : engine(engine::Services{}) {
        engine.RegisterScene(1, "Door", [this](engine::Scene& scene) {
            auto& dome = scene.CreateGameObject("Dome");
            dome.tag = "skydome";
            dome.AttachComponent<engine::MeshRenderer>().materials = {domeMaterial};
            auto& door = scene.CreateGameObject("Door");
            door.tag = "portalplane";
            door.AttachComponent<engine::MeshRenderer>().materials = {doorMaterial};
            auto& volume = door.AttachComponent<engine::BoxCollider>();
            // The volume senses bodies without blocking them. It spans local y from -0.5 to 0.5,
            // so the camera's sphere of radius 0.1 touches it up to 0.6 away: -0.3 and 0.2 are
            // within, 2 and -2 are clear of it.
            volume.sensesOnly = true;
            volume.size = {1.0f, 1.0f, 2.0f};
            camera = &Body(scene, "Camera", "MainCamera");
            stranger = &Body(scene, "Ball", "Untagged");
            door.AttachComponent<Controller>().MainCamera = camera;
        });
        engine.LoadSceneNow(1);
        Step();
    }

    engine::GameObject& Body(engine::Scene& scene, const char* name, const char* tag) {
        auto& body = scene.CreateGameObject(name);
        body.tag = tag;
        // Both bodies start well above the volume, so neither is in it on the first tick.
        body.transform().localPosition = {0.0f, 5.0f, 0.0f};
        body.AttachComponent<engine::SphereCollider>().radius = 0.1f;
        return body;
    }

    void Step() { engine.Tick(engine::Engine::kFixedDeltaTime); }
    void MoveCamera(float y) {
        camera->transform().localPosition = {0.0f, y, 0.0f};
        Step();
    }
    bool Inside() const {
        const int stencil = domeMaterial->GetInt("_StencilComp");
        const int cull = doorMaterial->GetInt("_CullMode");
        // The two materials have to switch together; the stencil alone decides the result.
        EXPECT_EQ(stencil == Controller::kStencilInside, cull == Controller::kCullInside);
        return stencil == Controller::kStencilInside;
    }

    std::shared_ptr<engine::Material> domeMaterial = std::make_shared<engine::Material>();
    std::shared_ptr<engine::Material> doorMaterial = std::make_shared<engine::Material>();
    engine::GameObject* camera = nullptr;
    engine::GameObject* stranger = nullptr;
    // Declared last and so destroyed first, while the materials and pointers used by its scene
    // still exist.
    engine::Engine engine;
};

TEST_F(DoorSide, StartsOutsideAndSwitchesAtLocalHeightZeroWhileInTheVolume) {
    EXPECT_EQ(domeMaterial->GetInt("_StencilComp"), Controller::kStencilOutside);
    EXPECT_EQ(doorMaterial->GetInt("_CullMode"), Controller::kCullOutside);

    // Hides the fixture's Step() in this test; MoveCamera still calls that one.
    struct Step {
        float y;
        bool inside;
    };
    // Entering from behind, without passing the opening; then across the plane and back; then
    // out of the volume on the far side, which keeps the last state.
    for (const auto [y, inside] : {Step{-2.0f, false}, Step{-0.3f, true}, Step{0.001f, false}, Step{0.0f, true},
                                   Step{0.2f, false}, Step{-0.001f, true}, Step{2.0f, true}, Step{-2.0f, true}}) {
        MoveCamera(y);
        EXPECT_EQ(Inside(), inside) << "camera at local y " << y;
    }
}

TEST_F(DoorSide, OnlyTheCamerasColliderCounts) {
    // The same height at which the camera would switch the state. Two ticks cover a body that has
    // just entered and one that stays.
    stranger->transform().localPosition = {0.0f, -0.3f, 0.0f};
    Step();
    Step();
    EXPECT_FALSE(Inside());
    EXPECT_FALSE(engine.activeScene()->Find("Door")->FindComponent<Controller>()->isDetected);
}

TEST_F(DoorSide, TheValuesGoToTheMaterialsTheObjectsCarryNow) {
    auto replacement = std::make_shared<engine::Material>();
    // Swapped after the controller has already run, so a material remembered from the start would
    // get the value instead. Inside() is of no use here, as it reads the old one.
    engine.activeScene()->Find("Dome")->FindComponent<engine::MeshRenderer>()->materials = {replacement};
    MoveCamera(-0.3f);
    EXPECT_EQ(replacement->GetInt("_StencilComp"), Controller::kStencilInside);
}

using PortalDoorWalk = PortalSceneTest;

TEST_F(PortalDoorWalk, WalkingThroughTheGeneratedDoorPutsTheUserInsideTheDome) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilPortalOpen(document));
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    const glm::vec3 doorCentre = Object("PortalPlane").transform().position();
    const glm::vec3 ahead = Object("PlanelessPortal").transform().forward();
    auto& camera = Object("AR Camera").transform();
    EXPECT_EQ(dome.GetInt("_StencilComp"), Controller::kStencilOutside);
    // Straight ahead through the opening, from 0.45 m before the door to 0.45 m past it.
    for (int step = 0; step < 10; ++step) {
        // Runs 0.45, 0.35 and so on to 0.05, then -0.05 to -0.45. The switch falls between the
        // fifth and sixth positions, and none is at zero, where rounding would decide the side.
        const float before = 0.45f - 0.1f * static_cast<float>(step);
        camera.SetPosition(doorCentre - ahead * before);
        world.Tick(engine::Engine::kFixedDeltaTime);
        EXPECT_EQ(dome.GetInt("_StencilComp"), before > 0.0f ? Controller::kStencilOutside : Controller::kStencilInside)
            << before << " m before the door";
    }
    EXPECT_EQ(Get<engine::MeshRenderer>("PortalPlane").material()->GetInt("_CullMode"), Controller::kCullInside);
}

}  // namespace
}  // namespace kestro::test
