/*
 * Builds a portal scene that a test can drive from load to open door, and serves everything the
 * scene downloads from a local HTTPS server. The constructor fills the server, passes its CA to
 * the world and to the engine settings, and registers the scene without loading it, so a test can
 * still change the document. The LoadUntil methods build on each other: each runs the one before
 * it, then presses buttons or reports a plane and ticks until the next state is reached. The
 * walking and touching helpers move the AR camera and run physics steps, and need a loaded scene.
 */
#include "portal/portal_scene_fixture.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/physics.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/portal/document/config.h"
#include "kestro/portal/hotspot_controller.h"
#include "kestro/portal/portal_scene.h"
#include "kestro/shell/launch_keys.h"
#include "kestro/shell/portal_game_screen.h"
#include "support/safety_deadline.h"

namespace kestro::test {
namespace {

const std::filesystem::path kClips = std::filesystem::path(KESTRO_SOURCE_DIR) / "tests/support/media";
// One clip stands in for every video: the dome, the door animation and the video hotspot.
constexpr const char* kClip = "/media/silent_64x48_1s.mp4";

// A path on the server and the one colour its picture is filled with, which lets a test recognise
// the picture in a drawn frame.
struct ServedImage {
    const char* path;
    glm::u8vec4 colour;
};

// Splash and instructions in the variant a 9:16 screen asks for.
const ServedImage kImages[] = {
    {"/img/sponsor.png", {200, 0, 0, 255}},          {"/img/headline.png", {0, 200, 0, 255}},
    {"/img/generate.png", {0, 0, 200, 255}},         {"/img/capture.png", {200, 200, 0, 255}},
    {"/img/door.png", {200, 0, 200, 255}},           {"/img/dome.png", {0, 200, 200, 255}},
    {"/img/splash/iphone67.png", {90, 90, 90, 255}}, {"/img/instructions/iphone67.png", {160, 160, 160, 255}},
    {"/img/hotspots/stand.png", {10, 20, 30, 255}},  {"/img/hotspots/trophy.png", {30, 20, 10, 255}},
};

// The server's base address is written into each media link, so the document works only with the
// server it was made for.
nlohmann::json DefaultDocument(const std::string& base) {
    using nlohmann::json;
    // In nlohmann's initializer lists, pairs that start with a string become an object;
    // json::array states the hotspots as an array whatever they hold. The five hotspots differ on
    // purpose: a picture with a page, a video, a picture without a page, a page alone, and one
    // with only a position.
    return json{
        {"global", {{"crc", "portal-test-1"}, {"useCache", true}}},
        {"portal",
         {{"totalNumberOfImages", 10},
          {"hexParentScaleVector", "1,1,1"},
          {"hexParentRotationVector", "0,0,0"},
          {"hexParentPosition", "0,0,0"},
          {"skydomeScale", "10,10,10"},
          {"skydomeRotation", "0,0,0"},
          {"mediaSavedText", "Saved to your gallery!"},
          {"skydomeImage", base + "/img/dome.png"},
          {"skydomeVideo", base + kClip},
          {"isSkydomeVideo", false},
          {"headline", base + "/img/headline.png"},
          {"generate", base + "/img/generate.png"},
          {"capture", base + "/img/capture.png"},
          {"portalAnim", base + kClip},
          {"portalDoor", base + "/img/door.png"},
          {"sponsor",
           {{"isActive", true}, {"url", base + "/img/sponsor.png"}, {"cta", "https://sponsor.example/offer"}}},
          {"bookATour", {{"isActive", true}, {"url", ""}, {"cta", "https://venue.example/tours"}}},
          {"splash", {{"format", "png"}, {"isActive", true}, {"parentUrl", base + "/img/splash/"}}},
          {"instructions", {{"format", "png"}, {"isActive", true}, {"parentUrl", base + "/img/instructions/"}}},
          {"hotspots",
           json::array({
               {{"u", 0.25},
                {"v", 0.5},
                {"contentType", "image"},
                {"imageURL", base + "/img/hotspots/stand.png"},
                {"websiteURL", "https://venue.example/stands"},
                {"scale", "0.8,0.8,0.8"}},
               {{"u", 0.5}, {"v", 0.5}, {"contentType", "video"}, {"videoURL", base + kClip}},
               {{"u", 0.75}, {"v", 0.5}, {"contentType", "image"}, {"imageURL", base + "/img/hotspots/trophy.png"}},
               {{"u", 0.5}, {"v", 0.8}, {"contentType", "website"}, {"websiteURL", "https://venue.example/history"}},
               {{"u", 0.25}, {"v", 0.2}},
           })},
          {"hotspotTreshold", 0.05}}},
    };
}

TestWorld::Options WithCa(TestWorld::Options options, const content::ContentServer& server) {
    // The options are a copy, so the caller's stay as they were. This runs while the members are
    // being initialised, which works because server is declared before world.
    options.caFile = server.caFile();
    return options;
}

}  // namespace

std::vector<unsigned char> SolidPng(int width, int height, glm::u8vec4 colour) {
    engine::Texture texture(width, height);
    auto& pixels = texture.pixels();
    // Four bytes a pixel in the order red, green, blue, alpha.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
        pixels[i + 3] = colour.a;
    }
    const auto png = backends::graphics::EncodePng(texture);
    return {png.begin(), png.end()};
}

// Members are built in the order the header declares them: the server first, since the world needs
// its CA file and the document its address. Destruction runs the other way, so the server outlives
// the world.
PortalSceneTest::PortalSceneTest(TestWorld::Options options)
    : world(WithCa(options, server)), document(DefaultDocument(server.baseUrl())) {
    for (const auto& image : kImages) server.ServeBytes(image.path, SolidPng(8, 8, image.colour), "image/png");
    // Every screen shape asks for its own splash and instructions; all look alike here.
    for (const char* variant : {"iphonex", "iphone6p7p", "iphone5", "iphone4", "ipad", "android"}) {
        // Entries 6 and 7 of kImages, counted from zero, are the splash and the instructions; a
        // row inserted above them would change the colours served here.
        server.ServeBytes(std::string("/img/splash/") + variant + ".png", SolidPng(8, 8, kImages[6].colour),
                          "image/png");
        server.ServeBytes(std::string("/img/instructions/") + variant + ".png", SolidPng(8, 8, kImages[7].colour),
                          "image/png");
    }
    server.ServeDirectory("/media", kClips);
    // The certificate check of the scene's requests trusts the fixture's CA through this setting.
    engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile().string());
    // LoadScene loads by this same index, 1.
    world.engine().RegisterScene(1, "Portal", Portal::BuildPortalScene);
}

// Clears all current settings, not just the CA, so that the next test does not inherit them. The
// body runs before the members are destroyed.
PortalSceneTest::~PortalSceneTest() { engine::Settings::Current().Clear(); }

// Lists the table only, not the further splash and instruction variants. kImageCount in the header
// is a separate number and must be kept equal to the table's length.
std::vector<std::string> PortalSceneTest::ImagePaths() {
    std::vector<std::string> paths;
    for (const auto& image : kImages) paths.emplace_back(image.path);
    return paths;
}

void PortalSceneTest::Load(const nlohmann::json& doc) {
    // The text is taken here, so later changes to the JSON do not reach the scene. The address has
    // to be in the store before LoadScene.
    server.ServeText(kDocumentPath, doc.dump());
    world.store().SetString(LaunchKeys::kConfigUrl, Url(kDocumentPath));
    LoadScene();
}

void PortalSceneTest::LoadScene() { world.engine().LoadSceneNow(1); }

// The deadline is real time, while each Tick advances the world. At least one frame runs before
// the condition is tested, even if it already held. Running out of time returns false and leaves
// the failure to the caller.
bool PortalSceneTest::TickUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        world.Tick();
        if (condition()) return true;
        // Gives network and media threads real time; without it the frames would race ahead of
        // them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool PortalSceneTest::LoadingEnded() { return !Get<engine::CanvasGroup>("LoadingScreen").interactable; }

// A failed ASSERT returns from this function only; a caller stops as well only if it wraps the
// call in ASSERT_NO_FATAL_FAILURE.
void PortalSceneTest::LoadUntilOnboarding(const nlohmann::json& doc) {
    Load(doc);
    ASSERT_TRUE(TickUntil([this] { return LoadingEnded(); })) << "the images never all arrived";
}

void PortalSceneTest::LoadUntilReadyToGenerate(const nlohmann::json& doc) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(doc));
    TickFor(3.5);
    // The button is pressed only if the screen is still up, so the helper also works when
    // onboarding has already gone.
    if (Shown("OnboardingScreen")) {
        ASSERT_TRUE(Press("NextButton"));
    }
    // Plane events are raised only while the controller is detecting, so a frame runs between the
    // press and the reported plane.
    world.Tick();
    world.ar().ReportNewPlanes(1);
    world.Tick();
    ASSERT_TRUE(Shown("GeneratePortal"));
}

void PortalSceneTest::LoadUntilPortalOpen(const nlohmann::json& doc) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilReadyToGenerate(doc));
    ASSERT_TRUE(Press("OpenPortalButton"));
    auto& dome = *Get<engine::MeshRenderer>("SkyDome").material();
    // The dome's opacity reaching 1 is taken as the end of the opening.
    ASSERT_TRUE(TickUntil([&] { return dome.GetFloat("_Opacity") >= 1.0f; })) << "the portal never opened";
}

// Returns the first living object of that name, so a second one with the same name is never
// reached. A missing name throws, which GoogleTest reports as a failure of the test.
engine::GameObject& PortalSceneTest::Object(const std::string& name) {
    for (const auto& object : scene().objects()) {
        if (object->IsAlive() && object->name == name) return *object;
    }
    throw std::runtime_error("no object named " + name);
}

// Calls the button itself, without going through the pointer. A missing object or button throws;
// false comes only from the button.
bool PortalSceneTest::Press(const std::string& name) { return Get<engine::Button>(name).Press(); }

bool PortalSceneTest::Shown(const std::string& screen) {
    const auto& group = Get<engine::CanvasGroup>(screen);
    // Judged by whether the group takes input, not by its opacity.
    return group.interactable && group.catchesPointer;
}

// Maps u to a full turn about the vertical axis and v to the height from the bottom pole (0) to
// the top (1). For example, (0.25, 0.5) gives heading 90 degrees and latitude 0, the mesh point
// (1, 0, 0). The mesh point has radius 1; the dome's transform adds scale, rotation and position.
glm::vec3 PortalSceneTest::DomePoint(float u, float v) {
    const float heading = 2.0f * std::numbers::pi_v<float> * u;
    const float latitude = std::numbers::pi_v<float> * (v - 0.5f);
    const glm::vec3 onMesh(std::cos(latitude) * std::sin(heading), std::sin(latitude),
                           std::cos(latitude) * std::cos(heading));
    return Object("SkyDome").transform().ToWorldPoint(onMesh);
}

namespace {

// The door's outward axis, level.
glm::vec3 Outward(const engine::Transform& door) {
    // The door's up axis points out of the opening. It must not be vertical, or nothing would be
    // left to normalise once y is dropped.
    glm::vec3 outward = door.up();
    outward.y = 0.0f;
    return glm::normalize(outward);
}

}  // namespace

glm::vec3 PortalSceneTest::BeforeTheDoor(float out, float aside) {
    const engine::Transform& door = Object("PortalPlane").transform();
    return door.position() + Outward(door) * out + door.right() * aside;
}

void PortalSceneTest::WalkAlongTheDoor(float from, float to) {
    engine::Transform& camera = Object("AR Camera").transform();
    constexpr float kStride = 0.25f;
    // Rounded up, so no stride is longer than 0.25 m and the last one ends exactly at the target.
    // From 1.5 to -1 is 2.5 m: 10 strides and 11 positions, both ends included. The two distances
    // must differ, as the position divides by the number of strides.
    const int strides = static_cast<int>(std::ceil(std::abs(to - from) / kStride));
    for (int i = 0; i <= strides; ++i) {
        camera.SetPosition(BeforeTheDoor(from + (to - from) * static_cast<float>(i) / static_cast<float>(strides)));
        world.Tick(engine::Engine::kFixedDeltaTime);
    }
}

void PortalSceneTest::WalkIn() { WalkAlongTheDoor(1.5f, -1.0f); }

// Starts at -1, where WalkIn ends, so the camera does not jump between the two.
void PortalSceneTest::WalkOut(float metres) { WalkAlongTheDoor(-1.0f, metres); }

engine::GameObject& PortalSceneTest::LeavePanelBehindTheDoor() {
    // The first hotspot, a picture with its page, moved to the dome a little aside from the
    // door's axis (on the axis lies the seam of the dome's picture).
    const engine::Transform& door = Object("PortalPlane").transform();
    engine::RaycastHit behind;
    // A sideways part of 0.27 against 1 inward is about 15 degrees off the axis.
    const glm::vec3 inward = glm::normalize(-Outward(door) + door.right() * 0.27f);
    // The mask limits the ray to the dome's layer, so nothing else near the door can stop it.
    if (!engine::Physics::Raycast({door.position(), inward}, behind, engine::Physics::Infinity,
                                  Portal::HotspotController::kDomeLayerMask))
        throw std::runtime_error("no dome behind the door");
    // Changes the configuration already loaded, not the JSON document, so the scene must be loaded
    // and hold at least one hotspot. The position is set before the touch below, which aims at the
    // same u and v.
    auto& first = (*Portal::Config::Instance->ConfigModel->portal->hotspots)[0];
    first.u = behind.textureCoord.x;
    first.v = behind.textureCoord.y;
    WalkIn();
    TouchDome(first.u, first.v);
    engine::Transform* panels = &Object("HotspotPanels").transform();
    // Exactly one panel may be open, so none may have been left open before the call.
    if (panels->children().size() != 1) throw std::runtime_error("the hotspot behind the door did not open");
    engine::GameObject& panel = panels->children().front()->gameObject();
    TickFor(0.6);  // faded in
    WalkOut();
    return panel;
}

void PortalSceneTest::StandAt(glm::vec3 position, glm::vec3 target) {
    engine::Transform& camera = Object("AR Camera").transform();
    // The position comes first, because LookAt works out the direction from where the camera
    // stands.
    camera.SetPosition(position);
    camera.LookAt(target);
    world.Tick(engine::Engine::kFixedDeltaTime);
}

void PortalSceneTest::TouchDome(float u, float v, bool lift) {
    // Turning the camera to the point puts it at the middle of the screen, so the touch always
    // goes to the centre: (54, 96) on the 108 by 192 screen. The camera's position is not changed.
    Object("AR Camera").transform().LookAt(DomePoint(u, v));
    const auto& app = world.app();
    world.engine().input().SetPointer(true, {app.screenWidth() * 0.5f, app.screenHeight() * 0.5f});
    // One physics step with the finger down.
    world.Tick(engine::Engine::kFixedDeltaTime);
    // The release is set after the step, so the scene first sees it in the next Tick. With lift
    // false the pointer stays down through later frames until it is lifted elsewhere.
    if (lift) world.engine().input().SetPointer(false);
}

}  // namespace kestro::test
