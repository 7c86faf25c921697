/*
 * Checks ray casts against mesh, box and sphere colliders, and the camera mapping between screen
 * points and rays. Tests place objects in an empty scene loaded by the fixture and cast at once,
 * without ticking the world, so a changed pose, layer or enabled state must count immediately. The
 * dome tests join the two halves: a camera turns a screen point into a ray, and the hit gives a
 * distance and a texture coordinate. The remaining tests cover layer masks, distance limits,
 * skipped colliders, world scale and the projection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/rendering.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;

constexpr int kDomeLayer = 9;
// The mask has one bit per layer, so layer 9 is 1 << 9 = 512. Change the two constants together.
constexpr int kDomeMask = 512;
constexpr float kDomeRadius = 10.0f;

class RaycastTest : public ::testing::Test {
protected:
    RaycastTest() {
        world.engine().RegisterScene(0, "physics", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
    }

    // The dome is centred on the origin, where most rays start, so those rays meet it from inside.
    GameObject& MakeDome(int layer = kDomeLayer, bool insideOut = true) {
        GameObject& dome = scene->CreateGameObject("Dome");
        dome.layer = layer;
        dome.AttachComponent<MeshCollider>().shapeMesh = MakeUvSphere(kDomeRadius, 64, 32, insideOut);
        return dome;
    }

    // The box keeps its default size, which the tests take as 1 on every axis: placed at z 3, its
    // near face is at 2.5.
    GameObject& MakeBox(const char* name, const glm::vec3& position) {
        GameObject& box = scene->CreateGameObject(name);
        box.transform().localPosition = position;
        box.AttachComponent<BoxCollider>();
        return box;
    }

    // Each call adds another camera object; tests that loop destroy it at the end of each pass.
    Camera& MakeCamera(const glm::vec3& position, const glm::vec3& euler) {
        GameObject& go = scene->CreateGameObject("Camera");
        go.transform().localPosition = position;
        go.transform().SetLocalEulerAngles(euler);
        return go.AttachComponent<Camera>();
    }

    // Half the pixel size is the point whose ray runs straight along the camera's forward axis.
    static glm::vec2 Centre(const Camera& camera) { return {camera.pixelWidth() * 0.5f, camera.pixelHeight() * 0.5f}; }

    static Ray Forward(const glm::vec3& origin = glm::vec3(0.0f)) { return {origin, {0.0f, 0.0f, 1.0f}}; }

    kestro::test::TestWorld world;
    Scene* scene = nullptr;
};

// Compares each axis separately, so the tolerance bounds the error per component and not the
// length of the difference.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// u is 0 at +z and grows with the heading (turning right); v runs from the bottom pole to the top.
struct DomeCase {
    // Yaw gives u as heading / 360. A negative pitch looks up, and v is 0.5 plus the upward angle
    // / 180: {-60, 200, 0} gives u 200/360 and v 0.5 + 60/180 = 5/6.
    glm::vec3 cameraEuler;
    std::optional<float> u;  // none: on the seam, where 0 and 1 are the same place
    float v;
};

TEST_F(RaycastTest, CentreRayHitsDomeAtTheTextureCoordinateOfTheViewDirection) {
    const DomeCase cases[] = {
        {{0, 0, 0}, std::nullopt, 0.5f},
        {{0, 90, 0}, 0.25f, 0.5f},
        {{0, 180, 0}, 0.5f, 0.5f},
        {{0, 270, 0}, 0.75f, 0.5f},
        {{-45, 0, 0}, std::nullopt, 0.75f},
        {{30, 90, 0}, 0.25f, 1.0f / 3.0f},
        {{-60, 200, 0}, 200.0f / 360.0f, 5.0f / 6.0f},
    };
    GameObject& dome = MakeDome();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.cameraEuler.x << "," << c.cameraEuler.y);
        Camera& camera = MakeCamera({0, 0, 0}, c.cameraEuler);
        const Ray ray = camera.RayThroughScreen(Centre(camera));
        // Confirms the ray itself first, so a failure further down points at the hit and not at
        // the camera.
        ExpectNear(ray.direction, camera.transform().forward());

        RaycastHit hit;
        // Must be an ASSERT, because the lines below read the hit and its collider.
        ASSERT_TRUE(Physics::Raycast(ray, hit, Physics::Infinity, kDomeMask));
        EXPECT_EQ(&hit.transform(), &dome.transform());
        // The dome is made of flat triangles, which lie slightly inside the true sphere between
        // their corners, hence a tolerance of 2 percent of the radius.
        EXPECT_NEAR(hit.distance, kDomeRadius, 0.02f * kDomeRadius);
        ExpectNear(hit.point, ray.origin + ray.direction * hit.distance);
        const float u = hit.textureCoord.x;
        if (c.u) {
            EXPECT_NEAR(u, *c.u, 1e-3f);
        } else {
            // On the seam, rounding decides which end of the texture is returned, so a value next
            // to 0 or next to 1 is accepted.
            EXPECT_TRUE(u < 1e-3f || u > 1.0f - 1e-3f) << "u " << u;
        }
        EXPECT_NEAR(hit.textureCoord.y, c.v, 1e-3f);
        Destroy(&camera.gameObject());
    }
}

TEST_F(RaycastTest, MeshColliderFollowsItsTransformAndHitsBothFaces) {
    // Both windings must give the same results, since a ray has to hit a triangle from its front
    // and its back.
    for (bool insideOut : {true, false}) {
        SCOPED_TRACE(insideOut ? "inside out" : "outward");
        GameObject& dome = MakeDome(kDomeLayer, insideOut);
        dome.transform().localPosition = {1, 2, 3};
        dome.transform().localScale = glm::vec3(2.0f);
        dome.transform().SetLocalEulerAngles({0, 90, 0});

        // Looking along +x from the centre is the dome's own +z after its 90-degree turn.
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({{1, 2, 3}, {1, 0, 0}}, hit, Physics::Infinity, kDomeMask));
        // The ray direction has unit length and the dome is scaled by 2, so the distance is in
        // world units: 2 * 10 = 20.
        EXPECT_NEAR(hit.distance, 2.0f * kDomeRadius, 1e-3f);
        const float u = hit.textureCoord.x;
        EXPECT_TRUE(u < 1e-3f || u > 1.0f - 1e-3f) << "u " << u;

        // From outside, the near face is hit first.
        ASSERT_TRUE(Physics::Raycast({{1, 2, -50}, {0, 0, 1}}, hit, Physics::Infinity, kDomeMask));
        // The centre is 53 away from z -50, and the near side is 20 closer, at 33. The far side
        // would be at 73.
        EXPECT_NEAR(hit.distance, 53.0f - 2.0f * kDomeRadius, 1e-3f);
        // The 90-degree turn carries the dome's own +x to world -z, the side facing this ray. Its
        // own +x is heading 90, so u is 0.25.
        EXPECT_NEAR(hit.textureCoord.x, 0.25f, 1e-3f);
        Destroy(&dome);
    }
}

// A touch that lands exactly on a shared vertex or edge must not fall through the dome.
TEST_F(RaycastTest, DomeHasNoGapsAtVerticesOrEdges) {
    GameObject& dome = scene->CreateGameObject("Dome");
    // A coarser mesh than MakeDome's keeps the loop over every vertex and edge short.
    auto mesh = MakeUvSphere(kDomeRadius, 16, 8, true);
    dome.AttachComponent<MeshCollider>().shapeMesh = mesh;
    dome.transform().localPosition = {0.3f, -1.7f, 2.1f};
    // An uneven pose gives vertices and directions that do not fall on round numbers, so the rays
    // meet shared edges with real rounding error.
    dome.transform().SetLocalEulerAngles({13, 71, 5});
    dome.transform().localScale = glm::vec3(1.3f);

    const glm::vec3 centre = dome.transform().position();
    auto hitsToward = [&](const glm::vec3& local) {
        RaycastHit hit;
        // The target is taken to world space before the direction is formed, so the ray aims at
        // the placed vertex. The direction is normalised so that distances are in world units.
        const Ray ray{centre, glm::normalize(dome.transform().ToWorldPoint(local) - centre)};
        return Physics::Raycast(ray, hit);
    };
    for (const auto& vertex : mesh->vertices)
        EXPECT_TRUE(hitsToward(vertex)) << "vertex " << vertex.x << "," << vertex.y << "," << vertex.z;
    for (std::size_t i = 0; i < mesh->triangles.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) {
            const glm::vec3 a = mesh->vertices[mesh->triangles[i + k]];
            // The modulo closes the triangle: for k = 2 the partner is corner 0 again. An edge
            // shared by two triangles is tested once from each.
            const glm::vec3 b = mesh->vertices[mesh->triangles[i + (k + 1) % 3]];
            EXPECT_TRUE(hitsToward((a + b) * 0.5f)) << "edge of triangle " << i / 3;
        }
}

TEST_F(RaycastTest, LayerMaskKeepsOnlyTheDomeLayer) {
    MakeDome();
    // Stands in front of the dome, so the masked ray has to pass through it to reach the dome.
    MakeBox("Blocker", {0, 0, 3});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Forward(), hit, Physics::Infinity, kDomeMask));
    EXPECT_EQ(hit.transform().gameObject().name, "Dome");
    ASSERT_TRUE(Physics::Raycast(Forward(), hit));
    EXPECT_EQ(hit.transform().gameObject().name, "Blocker");

    // Layer 8 is bit 256, which the mask 512 does not contain.
    scene->Find("Dome")->layer = 8;
    EXPECT_FALSE(Physics::Raycast(Forward(), hit, Physics::Infinity, kDomeMask));
    // The hit still held the blocker from the cast before, so a miss has to clear it.
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(RaycastTest, NearestColliderWithinMaxDistanceWins) {
    // Created before the nearer box, so returning the first collider in creation order would fail.
    MakeBox("Far", {0, 0, 6});
    MakeBox("Near", {0, 0, 3});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Forward(), hit));
    EXPECT_EQ(hit.transform().gameObject().name, "Near");
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
    ExpectNear(hit.point, {0, 0, 2.5f});

    // The limit is inclusive: a face at exactly 2.5 is still hit with a maximum distance of 2.5.
    EXPECT_TRUE(Physics::Raycast(Forward(), hit, 2.5f));
    EXPECT_FALSE(Physics::Raycast(Forward(), hit, 2.4f));
}

TEST_F(RaycastTest, TriggersDisabledCollidersAndInactiveObjectsAreSkipped) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, which lets them convert to a plain function
        // pointer.
        void (*apply)(GameObject&);
    };
    const Case cases[] = {
        {"trigger", [](GameObject& go) { go.FindComponent<BoxCollider>()->sensesOnly = true; }},
        {"disabled collider", [](GameObject& go) { go.FindComponent<BoxCollider>()->SetEnabled(false); }},
        {"inactive object", [](GameObject& go) { go.SetActive(false); }},
    };
    // Stays for all cases behind the skipped box, so a hit on it shows that the ray went through
    // and was not simply lost.
    MakeBox("Far", {0, 0, 6});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& near = MakeBox("Near", {0, 0, 3});
        c.apply(near);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Forward(), hit));
        EXPECT_EQ(hit.transform().gameObject().name, "Far");
        Destroy(&near);
    }
}

TEST_F(RaycastTest, PrimitiveCollidersUseTheirWorldShape) {
    struct Case {
        const char* name;
        bool sphere;
        glm::vec3 position;
        glm::vec3 euler;
        glm::vec3 scale;
        // Scale of the parent object, which multiplies with the shape's own: a sphere scaled 2
        // under a parent scaled 3 has radius 0.5 * 2 * 3 = 3 and is hit at 7.
        float parentScale;
        // No value means the ray must miss. That includes a ray starting inside a box or sphere,
        // unlike one starting inside a mesh dome.
        std::optional<float> distance;
    };
    // Half the diagonal of a square with side 2. The scaled box turned by 45 degrees shows its
    // edge this far in front of its centre. For the unit box tilted into the ray, half of it is
    // used.
    const float halfDiagonal = std::sqrt(2.0f);
    const Case cases[] = {
        // A sphere's radius grows with its largest scale axis: 0.5 * 4.
        {"scaled sphere", true, {0, 0, 10}, {0, 0, 0}, {1, 4, 2}, 1.0f, 8.0f},
        {"sphere under scaled parent", true, {0, 0, 10}, {0, 0, 0}, {2, 2, 2}, 3.0f, 7.0f},
        {"sphere beside the ray", true, {0, 2, 10}, {0, 0, 0}, {1, 1, 1}, 1.0f, std::nullopt},
        {"box turned 45 degrees shows its edge", false, {0, 0, 10}, {0, 45, 0}, {2, 2, 2}, 1.0f, 10.0f - halfDiagonal},
        {"stretched box", false, {0, 0, 10}, {0, 0, 0}, {1, 1, 4}, 1.0f, 8.0f},
        // Upright it would pass above the ray; tilted, its lower edge reaches down across it.
        {"box tilted into the ray",
         false,
         {0, 0.6f, 10},
         {45, 0, 0},
         {1, 1, 1},
         1.0f,
         10.0f - (halfDiagonal * 0.5f - 0.6f)},
        {"sphere scaled to nothing", true, {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 1.0f, std::nullopt},
        {"box scaled to nothing", false, {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 1.0f, std::nullopt},
        {"ray starting inside a sphere", true, {0, 0, 0.2f}, {0, 0, 0}, {1, 1, 1}, 1.0f, std::nullopt},
        {"ray starting inside a box", false, {0, 0, 0.2f}, {0, 0, 0}, {1, 1, 1}, 1.0f, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& parent = scene->CreateGameObject("Parent");
        parent.transform().localScale = glm::vec3(c.parentScale);
        GameObject& go = scene->CreateGameObject("Shape", &parent.transform());
        // Sets the world position, so the parent's scale does not move the shape. As a local
        // position, z 10 under a parent scaled 3 would end up at 30.
        go.transform().SetPosition(c.position);
        go.transform().SetLocalEulerAngles(c.euler);
        go.transform().localScale = c.scale;
        if (c.sphere) go.AttachComponent<SphereCollider>();
        else go.AttachComponent<BoxCollider>();

        RaycastHit hit;
        const bool hitSomething = Physics::Raycast(Forward(), hit);
        ASSERT_EQ(hitSomething, c.distance.has_value());
        if (c.distance) {
            EXPECT_NEAR(hit.distance, *c.distance, 1e-4f);
        }
        // The shape has to go with its parent: a sphere left at z 10 would be hit in the later
        // case where the ray must miss.
        Destroy(&parent);
    }
}

TEST_F(RaycastTest, ScreenPointsMapToRaysThroughTheViewFrustum) {
    // 1080 x 1920 screen, 60-degree vertical field of view.
    const float tanHalf = std::tan(glm::radians(30.0f));
    const float aspect = 1080.0f / 1920.0f;
    struct Case {
        // In pixels from the bottom-left corner, so y grows upwards: {0, 0} points left and down.
        // The x of 810 is halfway from the centre to the right edge, hence the factor 0.5.
        glm::vec2 screen;
        glm::vec3 localDirection;
    };
    const Case cases[] = {
        {{0, 0}, {-tanHalf * aspect, -tanHalf, 1}},
        {{1080, 1920}, {tanHalf * aspect, tanHalf, 1}},
        {{0, 1920}, {-tanHalf * aspect, tanHalf, 1}},
        {{1080, 0}, {tanHalf * aspect, -tanHalf, 1}},
        {{540, 960}, {0, 0, 1}},
        {{810, 960}, {tanHalf * aspect * 0.5f, 0, 1}},
    };
    const glm::vec3 position(1, 2, 3);
    const glm::vec3 eulers[] = {{0, 0, 0}, {0, 90, 0}, {20, -30, 10}};
    for (const auto& euler : eulers) {
        Camera& camera = MakeCamera(position, euler);
        // The table's points assume this screen size, so the test stops here if it differs.
        ASSERT_EQ(camera.pixelWidth(), 1080);
        ASSERT_EQ(camera.pixelHeight(), 1920);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "euler " << euler.y << " point " << c.screen.x << "," << c.screen.y);
            const Ray ray = camera.RayThroughScreen(c.screen);
            ExpectNear(ray.origin, position);
            ExpectNear(ray.direction, camera.transform().rotation() * glm::normalize(c.localDirection));

            // Maps a point 5 along the ray back to the screen. The returned z is depth along the
            // view axis and not distance, so for a corner ray it is about 5 / 1.2 = 4.17.
            const glm::vec3 back = camera.ScreenPointOf(ray.origin + ray.direction * 5.0f);
            EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
            EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
            EXPECT_NEAR(back.z, 5.0f * glm::normalize(c.localDirection).z, 1e-4f);
        }
        Destroy(&camera.gameObject());
    }
}

TEST_F(RaycastTest, TargetTextureSetsTheCameraPixelSize) {
    Camera& camera = MakeCamera({0, 0, 0}, {0, 0, 0});
    // A target of 200 x 100 has aspect 2, so the right edge at mid height lies at 2 * tanHalf
    // sideways for depth 1.
    camera.drawTarget = std::make_shared<RenderTexture>(200, 100);
    EXPECT_EQ(camera.pixelWidth(), 200);
    EXPECT_EQ(camera.pixelHeight(), 100);
    const float tanHalf = std::tan(glm::radians(30.0f));
    ExpectNear(camera.RayThroughScreen({200, 50}).direction, glm::normalize(glm::vec3(2.0f * tanHalf, 0, 1)));

    // The projection agrees with the screen mapping: the top-right corner lands on (1, 1).
    const glm::vec4 clip = camera.projectionMatrix() * camera.viewMatrix() * glm::vec4(2.0f * tanHalf, tanHalf, 1, 1);
    // Dividing by w gives normalised device coordinates, in which the visible range on x and y
    // runs from -1 to 1.
    EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-4f);
}

}  // namespace

}  // namespace kestro::test
