/*
 * Checks collider overlap on static poses, on a mesh collider whose pose and mesh change, and
 * through the enter and exit callbacks of a sensing volume. The fixture loads an empty scene and
 * turns plain shape descriptions into game objects with colliders. The first two tests query the
 * colliders directly and in both directions, without ticking the world. The last one moves an
 * object and ticks, so that the engine itself finds the overlap and calls the component.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/physics.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;

enum class Kind { Box, Sphere, Quad };

// Extent sets the collider's own size and scale goes on the transform, so a case can tell the two
// apart: a sphere of extent 0.5 with scale {1, 3, 1} has a world radius of 1.5.
struct Shape {
    Kind kind;
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};
    glm::vec3 scale{1.0f};
    float extent = 1.0f;  // box size on every axis, sphere radius, quad side
};

// Shape a and shape b are interchangeable, since the expected answer is checked from both sides.
struct OverlapCase {
    const char* name;
    Shape a;
    Shape b;
    bool overlaps;
};

class OverlapTest : public ::testing::Test {
protected:
    OverlapTest() {
        world.engine().RegisterScene(0, "physics", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
    }

    // Creates a new object in the scene on each call. The caller destroys it if later cases must
    // not share the scene with it.
    Collider& Make(const Shape& shape) {
        GameObject& go = scene->CreateGameObject("Shape");
        go.transform().localPosition = shape.position;
        go.transform().SetLocalEulerAngles(shape.euler);
        go.transform().localScale = shape.scale;
        switch (shape.kind) {
            case Kind::Box: {
                auto& box = go.AttachComponent<BoxCollider>();
                box.size = glm::vec3(shape.extent);
                return box;
            }
            case Kind::Sphere: {
                auto& sphere = go.AttachComponent<SphereCollider>();
                sphere.radius = shape.extent;
                return sphere;
            }
            // A quad leaves the switch and gets its mesh collider below, which also gives the
            // function a return on every path.
            case Kind::Quad: break;
        }
        auto& mesh = go.AttachComponent<MeshCollider>();
        mesh.shapeMesh = MakeQuad(shape.extent, shape.extent);
        return mesh;
    }

    kestro::test::TestWorld world;
    Scene* scene = nullptr;
};

TEST_F(OverlapTest, ShapesOverlapByTheirWorldGeometry) {
    // An extent of 2 puts the faces at 1 from the centre, which is the distance the sphere cases
    // count from: at x 1.4 a radius of 0.5 reaches back to 0.9, at x 1.6 just to 1.1.
    const Shape unitBox{Kind::Box, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2.0f};
    // Turned by 45 degrees, the box reaches about 1.41 along x and z, but its faces stay 1 from
    // the centre along the diagonals. A sphere at {1.1, 0, 1.1} is about 1.56 out along a face
    // normal, so a radius of 0.2 falls short.
    const Shape turnedBox{Kind::Box, {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, 2.0f};
    // For two turned boxes the centre distance along the shared normal must be under 2: offsets of
    // 1.5 give about 2.12 and stay apart, offsets of 1.3 give about 1.84 and overlap.
    const OverlapCase cases[] = {
        {"sphere inside box", unitBox, {Kind::Sphere, {0.2f, 0, 0}, {}, {1, 1, 1}, 0.1f}, true},
        {"sphere reaching a face", unitBox, {Kind::Sphere, {1.4f, 0, 0}, {}, {1, 1, 1}, 0.5f}, true},
        {"sphere short of a face", unitBox, {Kind::Sphere, {1.6f, 0, 0}, {}, {1, 1, 1}, 0.5f}, false},
        {"sphere short of a corner", unitBox, {Kind::Sphere, {1.3f, 1.3f, 1.3f}, {}, {1, 1, 1}, 0.5f}, false},
        {"sphere scaled up to reach a face", unitBox, {Kind::Sphere, {2.2f, 0, 0}, {}, {1, 3, 1}, 0.5f}, true},
        {"sphere near a stretched box",
         {Kind::Box, {0, 0, 0}, {}, {4, 1, 1}, 1.0f},
         {Kind::Sphere, {1.9f, 0, 0}, {}, {1, 1, 1}, 0.1f},
         true},
        // Inside the turned box's axis-aligned bounds but off its faces.
        {"sphere beside a turned box", turnedBox, {Kind::Sphere, {1.1f, 0, 1.1f}, {}, {1, 1, 1}, 0.2f}, false},
        {"sphere at a turned box's edge", turnedBox, {Kind::Sphere, {0, 0, 1.5f}, {}, {1, 1, 1}, 0.2f}, true},
        {"spheres overlapping",
         {Kind::Sphere, {0, 0, 0}, {}, {1, 1, 1}, 0.5f},
         {Kind::Sphere, {0.9f, 0, 0}, {}, {1, 1, 1}, 0.5f},
         true},
        {"spheres apart",
         {Kind::Sphere, {0, 0, 0}, {}, {1, 1, 1}, 0.5f},
         {Kind::Sphere, {1.1f, 0, 0}, {}, {1, 1, 1}, 0.5f},
         false},
        {"boxes side by side", unitBox, {Kind::Box, {1.9f, 0, 0}, {}, {1, 1, 1}, 2.0f}, true},
        {"turned box reaching an upright one", unitBox, {Kind::Box, {2.3f, 0, 0}, {0, 45, 0}, {1, 1, 1}, 2.0f}, true},
        // The bounds of these two overlap; a face normal separates them.
        {"turned boxes apart along a diagonal",
         turnedBox,
         {Kind::Box, {1.5f, 0, 1.5f}, {0, 45, 0}, {1, 1, 1}, 2.0f},
         false},
        {"turned boxes close along a diagonal",
         turnedBox,
         {Kind::Box, {1.3f, 0, 1.3f}, {0, 45, 0}, {1, 1, 1}, 2.0f},
         true},
        {"quad mesh by its bounds",
         {Kind::Quad, {0, 0, 0}, {}, {1, 1, 1}, 2.0f},
         {Kind::Sphere, {0, 0, 0.4f}, {}, {1, 1, 1}, 0.5f},
         true},
        {"quad mesh beyond its bounds",
         {Kind::Quad, {0, 0, 0}, {}, {1, 1, 1}, 2.0f},
         {Kind::Sphere, {0, 0, 0.6f}, {}, {1, 1, 1}, 0.5f},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Collider& a = Make(c.a);
        Collider& b = Make(c.b);
        EXPECT_EQ(a.Overlaps(b), c.overlaps);
        // The pair is asked the other way round as well, because the answer must not depend on
        // which collider type runs the test.
        EXPECT_EQ(b.Overlaps(a), c.overlaps);
        Destroy(&a.gameObject());
        Destroy(&b.gameObject());
    }
}

// The bounds a mesh collider keeps must follow whatever moves it (its own pose or a parent's)
// and a change of mesh.
TEST_F(OverlapTest, AMeshsKeptBoundsFollowItsPoseItsParentAndItsMesh) {
    // The steps build on each other: each one starts from the pose the previous step left, so
    // their order matters and they cannot be run singly.
    GameObject& holder = scene->CreateGameObject("Holder");
    Collider& quad = Make({Kind::Quad, {0, 0, 0}, {}, {1, 1, 1}, 2.0f});
    quad.transform().SetParent(&holder.transform(), false);
    Collider& sphere = Make({Kind::Sphere, {0, 0, 0.4f}, {}, {1, 1, 1}, 0.5f});
    // The cast is valid because Make gives a quad shape a MeshCollider.
    auto& mesh = static_cast<MeshCollider&>(quad);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"at rest", [] {}},
        {"its parent moved away",
         [&] {
             holder.transform().localPosition = {5, 0, 0};
         }},
        {"its parent back",
         [&] {
             holder.transform().localPosition = {0, 0, 0};
         }},
        {"turned edge-on, its thin side towards the sphere",
         [&] {
             // Edge-on, the quad lies in the plane x = 0 and spans z from -1 to 1, so the sphere
             // at z 0.4 still crosses it.
             quad.transform().SetLocalEulerAngles({0, 90, 0});
         }},
        {"moved itself beyond reach",
         [&] {
             quad.transform().SetLocalEulerAngles({0, 0, 0});
             // The plane is now 0.6 from the sphere's centre, just over its radius of 0.5.
             quad.transform().localPosition = {0, 0, -0.2f};
         }},
        {"back, with a smaller mesh",
         [&] {
             quad.transform().localPosition = {0, 0, 0};
             // The new quad ends at x 0.1, well short of the sphere moved to x 0.7. The old one
             // reached x 1 and would still overlap, so bounds kept from the old mesh would fail
             // this step.
             mesh.shapeMesh = MakeQuad(0.2f, 0.2f);
             sphere.transform().localPosition = {0.7f, 0, 0.4f};
         }},
    };
    // Matched to the steps by index, so adding a step needs an entry at the same place here.
    const bool expected[] = {true, false, true, true, false, false};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].first);
        steps[i].second();
        EXPECT_EQ(quad.Overlaps(sphere), expected[i]);
        EXPECT_EQ(sphere.Overlaps(quad), expected[i]);
    }
}

// Records both callbacks in one list, so their order is checked along with their number.
struct TriggerLog : Component {
    std::vector<std::string> events;
    void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject().name); }
    void OnOverlapEnd(Collider& other) override { events.push_back("exit " + other.gameObject().name); }
};

TEST_F(OverlapTest, CameraSphereEntersAndLeavesADoorVolume) {
    GameObject& door = scene->CreateGameObject("Door");
    door.transform().localPosition = {0, 0, 2};
    door.transform().SetLocalEulerAngles({0, 30, 0});
    auto& volume = door.AttachComponent<BoxCollider>();
    volume.sensesOnly = true;
    volume.size = {1.2f, 2.0f, 0.6f};
    auto& log = door.AttachComponent<TriggerLog>();

    GameObject& camera = scene->CreateGameObject("Camera");
    camera.tag = "MainCamera";
    camera.AttachComponent<SphereCollider>().radius = 0.1f;
    // The camera is still at the origin, so a first run must leave the log empty.
    world.TickFor(0.1);
    EXPECT_TRUE(log.events.empty());

    // Each row holds the whole log so far, not just the new events. The second row repeats the
    // first because moving about inside the volume raises nothing new.
    const std::vector<std::pair<glm::vec3, std::vector<std::string>>> walk = {
        {{0, 0, 1.6f}, {"enter Camera"}},  // just reaching the turned volume's face
        {{0, 0, 2.2f}, {"enter Camera"}},
        {{0, 0, 3.0f}, {"enter Camera", "exit Camera"}},
        {{0, 0, 2.0f}, {"enter Camera", "exit Camera", "enter Camera"}},
    };
    for (const auto& [position, expected] : walk) {
        // At z 1.6 the camera is 0.4 from the door's centre. Along the turned face's normal that
        // is 0.4 * cos(30) = 0.35, which leaves 0.05 to the face at 0.3, within the radius of 0.1.
        camera.transform().localPosition = position;
        world.TickFor(0.1);
        EXPECT_EQ(log.events, expected) << "camera at z " << position.z;
    }
}

}  // namespace

}  // namespace kestro::test
