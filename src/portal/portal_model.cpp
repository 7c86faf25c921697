/*
 * Assembles the scene's two portal objects from generated meshes and returns pointers to the parts
 * that other components drive. BuildPortalModel makes ARPortal, a lone frame that starts inactive,
 * and PlanelessPortal, which carries the frame, door, stencil plane, stone rim, fire quad, dome
 * and hotspot parent. The helpers work together: Piece places a child, NamedMaterial makes its
 * material and AddMesh joins the material to a mesh. One ring mesh serves both frames and the
 * door, so a change to its vertices shows in all three.
 */
#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/portal/hotspot_controller.h"
#include "kestro/portal/portal_camera_controller.h"
#include "kestro/portal/portal_scene_pieces.h"
#include "kestro/portal/skydome.h"

namespace kestro::Portal::ScenePieces {
namespace {

constexpr float kOpeningWidth = 1.0f;
constexpr float kOpeningHeight = 2.0f;
// Half of kOpeningHeight, which sets the opening's lower edge on the base: 1.0 - 2.0 / 2 = 0.
// Change the two together, or the door floats or sinks.
constexpr float kOpeningCentre = 1.0f;  // height of the opening's centre above the portal's base
constexpr float kDoorVolumeDepth = 1.0f;
// Total for both sides: 1.0 + 0.3 = 1.3 wide, so each bar is 0.15. kStoneMargin below counts per
// side instead and is doubled where it is used.
constexpr float kFrameMargin = 0.3f;
constexpr glm::vec4 kFrameShade{0.27f, 0.29f, 0.33f, 1.0f};
constexpr float kStoneMargin = 0.12f;
constexpr glm::vec4 kStoneShade{0.72f, 0.7f, 0.66f, 1.0f};
constexpr int kDomeSegments = 64;
constexpr int kDomeRings = 32;

engine::MeshRenderer& AddMesh(engine::GameObject& object, std::shared_ptr<engine::Mesh> mesh,
                              std::shared_ptr<engine::Material> material) {
    object.AttachComponent<engine::MeshSlot>().mesh = std::move(mesh);
    auto& renderer = object.AttachComponent<engine::MeshRenderer>();
    renderer.materials = {std::move(material)};
    return renderer;
}

std::shared_ptr<engine::Material> NamedMaterial(const char* name, const char* shader) {
    auto material = std::make_shared<engine::Material>(shader);
    material->name = name;
    return material;
}

// A quad in the local x-z plane, its face along +y.
std::shared_ptr<engine::Mesh> FlatQuad(float width, float depth) {
    auto mesh = engine::MakeQuad(width, depth);
    for (auto& v : mesh->vertices) v = {v.x, 0.0f, v.y};
    return mesh;
}

// The frame around the door opening: four bars, so the opening itself stays clear and the
// dome shows through it. Same plane, facing and uv layout as a quad of the outer size.
std::shared_ptr<engine::Mesh> FrameRing(float outerWidth, float outerHeight, float innerWidth, float innerHeight) {
    auto ring = std::make_shared<engine::Mesh>();
    // For the 1.3 by 2.3 frame around a 1 by 2 opening, side and cap are both 0.15. The upper bar
    // is then centred at y = 1.075 and covers 1.0 to 1.15; the right one is centred at x = 0.575
    // and covers 0.5 to 0.65. The outer size must exceed the inner one, or the bars get no
    // thickness or a negative one.
    const float side = (outerWidth - innerWidth) / 2.0f;
    const float cap = (outerHeight - innerHeight) / 2.0f;
    // The horizontal bars take the full outer width and the vertical ones only the inner height,
    // so no corner is covered twice.
    const struct {
        glm::vec2 centre, size;
    } bars[] = {{{0.0f, (innerHeight + cap) / 2.0f}, {outerWidth, cap}},
                {{0.0f, -(innerHeight + cap) / 2.0f}, {outerWidth, cap}},
                {{-(innerWidth + side) / 2.0f, 0.0f}, {side, innerHeight}},
                {{(innerWidth + side) / 2.0f, 0.0f}, {side, innerHeight}}};
    for (const auto& bar : bars) {
        const auto quad = engine::MakeQuad(bar.size.x, bar.size.y);
        // Read before the bar's vertices go in: each quad counts its indices from its own first
        // vertex, and this offset moves them on to the bar's place in the shared list.
        const auto base = static_cast<std::uint32_t>(ring->vertices.size());
        for (const auto& v : quad->vertices) {
            const glm::vec3 p = v + glm::vec3(bar.centre, 0.0f);
            ring->vertices.push_back(p);
            // The position in the whole outer rectangle gives the uv, so a picture runs on from
            // bar to bar as if its middle were cut out. At x = -0.5 in the 1.3 wide frame, u is
            // -0.5 / 1.3 + 0.5, about 0.115.
            ring->uv.push_back({p.x / outerWidth + 0.5f, p.y / outerHeight + 0.5f});
        }
        for (const auto index : quad->triangles) ring->triangles.push_back(base + index);
    }
    return ring;
}

engine::GameObject& Piece(engine::Scene& scene, const char* name, engine::Transform& parent, glm::vec3 position) {
    auto& object = scene.CreateGameObject(name, &parent);
    object.transform().localPosition = position;
    return object;
}

// The stencil writer; its local y points out of the door, towards the world outside.
void BuildDoorPlane(engine::Scene& scene, engine::Transform& frame, engine::GameObject& camera) {
    auto& door = Piece(scene, "PortalPlane", frame, {0.0f, kOpeningCentre, 0.0f});
    door.tag = "portalplane";
    door.transform().SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
    auto material = NamedMaterial("PortalPlane", "Portal/StencilWriter");
    material->SetInt("_CullMode", PortalCameraController::kCullOutside);
    AddMesh(door, FlatQuad(kOpeningWidth, kOpeningHeight), material);
    auto& volume = door.AttachComponent<engine::BoxCollider>();
    volume.sensesOnly = true;
    // The door is turned by -90 degrees about x, so its own z runs up the opening and its y runs
    // through it; hence the depth in the middle.
    volume.size = {kOpeningWidth, kDoorVolumeDepth, kOpeningHeight};
    door.AttachComponent<PortalCameraController>().MainCamera = &camera;
}

engine::Transform& BuildDome(engine::Scene& scene, engine::Transform& portal) {
    auto& dome = Piece(scene, "SkyDome", portal, {0.0f, 0.0f, 0.0f});
    dome.tag = "skydome";
    dome.layer = HotspotController::kDomeLayer;
    auto mesh = engine::MakeUvSphere(1.0f, kDomeSegments, kDomeRings, true);
    auto material = NamedMaterial("skydomeMat", "Portal/Skydome");
    material->SetInt("_StencilComp", PortalCameraController::kStencilOutside);
    material->SetFloat("_Opacity", 0.0f);
    AddMesh(dome, mesh, material);
    dome.AttachComponent<engine::MeshCollider>().shapeMesh = mesh;
    dome.AttachComponent<platform::VideoPlayer>().isLooping = true;
    dome.AttachComponent<Skydome>().skydomeMat = material;
    return dome.transform();
}

}  // namespace

PortalModel BuildPortalModel(engine::Scene& scene, engine::GameObject& camera) {
    const float frameWidth = kOpeningWidth + kFrameMargin;
    const float frameHeight = kOpeningHeight + kFrameMargin;
    const glm::vec3 frameCentre{0.0f, kOpeningCentre, 0.0f};

    // The frame bars are a dark surround, not bare white.
    const auto frameMaterial = [](const char* name) {
        auto material = NamedMaterial(name, "Standard");
        material->SetColor("_Color", kFrameShade);
        return material;
    };
    auto& arPortal = scene.CreateGameObject("ARPortal");
    const auto ring = FrameRing(frameWidth, frameHeight, kOpeningWidth, kOpeningHeight);
    AddMesh(Piece(scene, "ARPortalFrame", arPortal.transform(), frameCentre), ring, frameMaterial("ARPortalFrame"));
    arPortal.SetActive(false);

    auto& portal = scene.CreateGameObject("PlanelessPortal");
    auto& hexParent = Piece(scene, "HexParent", portal.transform(), {0.0f, 0.0f, 0.0f});
    AddMesh(Piece(scene, "HexFrame", hexParent.transform(), frameCentre), ring, frameMaterial("HexFrame"));

    auto& door = Piece(scene, "PortalDoor", hexParent.transform(), frameCentre);
    auto doorMaterial = NamedMaterial("PortalDoor", "Standard");
    AddMesh(door, ring, doorMaterial);
    auto& doorImage = door.AttachComponent<ServerLoadImage>();
    doorImage.offlineMode = false;

    BuildDoorPlane(scene, hexParent.transform(), camera);

    // The stone rims the door from outside, so the door's artwork stays in view once it shows.
    auto& stone = Piece(scene, "PortalStone", hexParent.transform(), frameCentre);
    auto stoneMaterial = NamedMaterial("PortalStone", "Portal/Stone");
    stoneMaterial->SetColor("_Color", kStoneShade);
    // The stone's inner size is the frame's outer size, so the two rings meet without overlapping.
    // Outside it measures 1.3 + 2 * 0.12 = 1.54 by 2.54.
    AddMesh(stone,
            FrameRing(frameWidth + 2.0f * kStoneMargin, frameHeight + 2.0f * kStoneMargin, frameWidth, frameHeight),
            stoneMaterial);

    auto& fire = Piece(scene, "PortalFire", hexParent.transform(), frameCentre);
    AddMesh(fire, engine::MakeQuad(kOpeningWidth, kOpeningHeight), NamedMaterial("PortalFire", "Portal/Video"));
    fire.AttachComponent<platform::VideoPlayer>();

    engine::Transform& dome = BuildDome(scene, portal.transform());
    auto& panels = Piece(scene, "HotspotPanels", portal.transform(), {0.0f, 0.0f, 0.0f});

    // These two loops must follow the last piece, since they reach only what is already attached;
    // a renderer or collider added after them would start switched on.
    for (auto* renderer : portal.FindComponentsBelow<engine::Renderer>(true)) renderer->SetEnabled(false);
    for (auto* collider : portal.FindComponentsBelow<engine::Collider>(true)) collider->SetEnabled(false);

    // Filled by position, and six of the eight fields are plain Transform pointers, so a swapped
    // pair would still compile. Keep to the order of PortalModel's fields.
    return {&arPortal,          &portal.transform(), &hexParent.transform(), &fire.transform(), &dome,
            &stone.transform(), &doorImage,          &panels.transform()};
}

}  // namespace kestro::Portal::ScenePieces
