#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content_server/content_server.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"
#include "kestro/portal/portal_mediator.h"
#include "support/test_world.h"

namespace kestro::test {

// A PNG of one colour.
std::vector<unsigned char> SolidPng(int width, int height, glm::u8vec4 colour);

// The portal scene over the HTTPS fixture server, which serves a portal document, its ten
// images and the test clips. Each test may change the document before it loads the scene.
class PortalSceneTest : public ::testing::Test {
public:
    static constexpr const char* kDocumentPath = "/portal/config.json";
    static constexpr int kImageCount = 10;

    PortalSceneTest() : PortalSceneTest(SmallScreen()) {}
    explicit PortalSceneTest(TestWorld::Options options);
    ~PortalSceneTest() override;

    // A 9:16 screen, small enough that filling the capture texture every frame stays cheap.
    static TestWorld::Options SmallScreen() {
        TestWorld::Options options;
        options.screenWidth = 108;
        options.screenHeight = 192;
        return options;
    }

    std::string Url(const std::string& path) const { return server.baseUrl() + path; }
    // The paths of the images the default document names; each is served.
    static std::vector<std::string> ImagePaths();

    // Serves `document` and points the launch key "kestro_config" at it; then loads the scene.
    void Load(const nlohmann::json& document);
    void LoadScene();

    // Frames until the condition holds; network and media work get real time between frames.
    bool TickUntil(const std::function<bool()>& condition);
    // Frames of 1/60 s until `seconds` of virtual time have passed.
    void TickFor(double seconds) { world.TickFor(seconds); }

    bool LoadingEnded();
    // Load(document), then frames until the loading screen has gone.
    void LoadUntilOnboarding(const nlohmann::json& document);
    // ... then through onboarding and the plane search to the generate-portal screen.
    void LoadUntilReadyToGenerate(const nlohmann::json& document);
    // ... then the open-portal button, until the portal has finished opening.
    void LoadUntilPortalOpen(const nlohmann::json& document);

    engine::Scene& scene() { return *world.engine().activeScene(); }
    // The object of that name, active or not.
    engine::GameObject& Object(const std::string& name);
    template <class T>
    T& Get(const std::string& name) {
        auto* component = Object(name).FindComponent<T>();
        if (!component) throw std::runtime_error("no such component on " + name);
        return *component;
    }
    template <class T>
    T& Only() {
        auto* component = scene().FindFirstOfType<T>(true);
        if (!component) throw std::runtime_error("no such component in the scene");
        return *component;
    }
    // Presses the button on the object of that name; false when it did not take the press.
    bool Press(const std::string& name);
    bool Shown(const std::string& screen);
    Portal::PortalMediator& mediator() { return Only<Portal::PortalMediator>(); }

    // The point `out` metres in front of the door's middle (behind it when negative) and
    // `aside` metres to its right.
    glm::vec3 BeforeTheDoor(float out, float aside = 0.0f);
    // Walks the AR camera along the door's axis through the middle of the opening, a physics
    // step at each stride: into the dome, or back out of it to `metres` in front of the door.
    void WalkAlongTheDoor(float from, float to);
    void WalkIn();
    void WalkOut(float metres = 1.5f);
    // From inside, opens the first hotspot (a picture with its page), moved to the dome a little
    // to the right of where the door's axis meets it, and walks back out: from outside the panel is seen only through
    // the door. Returns the panel.
    engine::GameObject& LeavePanelBehindTheDoor();
    // Puts the AR camera there looking at the target, for a physics step.
    void StandAt(glm::vec3 position, glm::vec3 target);

    // The world point of the dome's texture coordinate (u, v).
    glm::vec3 DomePoint(float u, float v);
    // Points the AR camera at the dome's texture coordinate (u, v) and holds a touch at the
    // middle of the screen for one physics step; then lifts the finger unless told to keep it.
    void TouchDome(float u, float v, bool lift = true);

    content::ContentServer server;
    TestWorld world;
    nlohmann::json document;  // the default document, at this server
};

}  // namespace kestro::test
