/*
 * Checks how input from a desktop window moves a camera and reaches the engine. The first test
 * calls DriveCamera directly and reads the transform after each step. The second sends one input
 * through ApplyWindowInput, runs a frame, and looks at the pointer, the key state and two cameras.
 * Turns are given in degrees, while movement is scaled by the elapsed seconds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kestro/backends/window/window_input.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"
#include "support/engine_fixture.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::window::ApplyWindowInput;
using backends::window::DriveCamera;
using backends::window::WindowInput;

using WindowInputTest = kestro::test::EngineTest;

TEST_F(WindowInputTest, DriveCameraMovesAlongTheHeadingAndTurnsUpright) {
    Transform& camera = Load().CreateGameObject("AR Camera").transform();
    WindowInput turn;
    turn.turn = {90.0f, 0.0f};
    // A turn takes full effect even with zero seconds elapsed: it is an amount, not a rate.
    DriveCamera(camera, turn, 0.0);
    WindowInput walk;
    walk.move = {0.0f, 0.0f, 1.0f};
    // 2 seconds at a speed of 0.5 cover a distance of 1, along the heading left by the turn
    // before.
    DriveCamera(camera, walk, 2.0, 0.5f);
    EXPECT_NEAR(camera.position().x, 1.0f, 1e-5f) << "a quarter turn right, then forward along +x";
    EXPECT_NEAR(camera.position().z, 0.0f, 1e-5f);

    WindowInput lookUp;
    // 200 degrees would carry the view over the top. The pitch is held below 90 degrees instead,
    // and a forward.y above 0.99 means it gets past about 82.
    lookUp.turn = {0.0f, 200.0f};
    DriveCamera(camera, lookUp, 0.0);
    EXPECT_GT(camera.forward().y, 0.99f) << "pitch stops short of straight up";
    EXPECT_LT(camera.forward().y, 1.0f);
    EXPECT_NEAR(camera.right().y, 0.0f, 1e-5f) << "no roll";
}

// Notes whether Back reached the frame's input.
struct BackWatcher : Component {
    // Once set, the flag stays set, because the key counts as pressed only in the frame in which
    // it went down.
    void Update() override { seen = seen || Engine::Current().input().KeyPressedThisFrame(KeyName::Escape); }
    bool seen = false;
};

TEST_F(WindowInputTest, WindowInputReachesTheEngineAndTheScreensArCamera) {
    Scene& scene = Load();
    auto& ar = scene.CreateGameObject("AR Camera").AttachComponent<Camera>();
    ar.showsCameraPicture = true;
    auto& capture = scene.CreateGameObject("CaptureCamera").AttachComponent<Camera>();
    capture.showsCameraPicture = true;
    // The draw target is what sets this camera apart from the first: it draws into a texture and
    // not on the screen.
    capture.drawTarget = std::make_shared<RenderTexture>(4, 4);
    auto& watcher = scene.CreateGameObject("Watcher").AttachComponent<BackWatcher>();

    WindowInput input;
    input.pointerDown = true;
    input.pointer = {12.0f, 34.0f};
    input.back = true;
    input.move = {0.0f, 0.0f, 1.0f};
    // Has to come before the frame runs, since the watcher reads the input in its Update.
    ApplyWindowInput(engine, input, 0.5);
    Frames(1);
    EXPECT_TRUE(engine.input().PrimaryPointerDown());
    EXPECT_EQ(engine.input().PrimaryPointerPosition(), glm::vec2(12.0f, 34.0f));
    EXPECT_TRUE(watcher.seen) << "Back is the Escape key";
    // Half a second of full forward input moves the camera 0.5, so the speed here is one unit per
    // second.
    EXPECT_NEAR(ar.transform().position().z, 0.5f, 1e-6f);
    EXPECT_EQ(capture.transform().position(), glm::vec3(0.0f)) << "only the camera that draws the screen moves";
}

}  // namespace

}  // namespace kestro::test
