/*
 * Tests the image-tracking kit: a tracker, a camera, a session and a target that loads its picture
 * from a file. A target is reported found only when the kit is initialised, all those parts run,
 * and the target is started and loaded into the tracker; losing it needs only that it is tracked.
 * The fixture builds the parts unstarted, StartEverything brings them up in the order they need,
 * and the target's found and lost events are recorded as text in one shared list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/ar/image_tracking.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;
using platform::ARSession;
using platform::CameraDevice;
using platform::ImageTargetController;
using platform::ImageTrackerFrameFilter;
using platform::ImageTrackingKit;

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, closed and flushed at the end of the statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scene with the kit's tracker, camera and session, and one target slot, all unstarted.
class ImageTrackingTest : public ::testing::Test {
protected:
    ImageTrackingTest() {
        world.engine().RegisterScene(0, "hunt", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
        auto& ar = scene->CreateGameObject("AR");
        tracker = &ar.AttachComponent<ImageTrackerFrameFilter>();
        camera = &ar.AttachComponent<CameraDevice>();
        // The session has an object of its own, so a test can deactivate it without touching the
        // tracker and camera.
        session = &scene->CreateGameObject("Session").AttachComponent<ARSession>();
        slot = &scene->CreateGameObject("Slot0");
        target = &slot->AttachComponent<ImageTargetController>();
        // This name becomes the decoded picture's name and appears in the tracker's messages; it
        // is not the path of the file.
        target->imageFileSource.name = "pages/p1";
        target->TargetFound.Add([this](GameObject& go) { events.push_back("found " + go.name); });
        target->TargetLost.Add([this](GameObject& go) { events.push_back("lost " + go.name); });

        // A PNG under a ".jpg" name, as the marker store keeps it.
        Texture picture(4, 2);
        marker = world.dataDir() / "p1.jpg";
        WriteBytes(marker, backends::graphics::EncodePng(picture));
    }

    // The kit comes first because the tracker, camera and session refuse to start before it, and
    // the target must be started before it is loaded. It can be called again on running parts. A
    // failed ASSERT leaves only this function, so the calling test goes on.
    void StartEverything() {
        world.tracking().Initialize();
        ASSERT_TRUE(tracker->StartTracker());
        ASSERT_TRUE(camera->StartCamera());
        ASSERT_TRUE(session->StartSession());
        target->imageFileSource.path = marker.string();
        ASSERT_TRUE(target->StartTarget());
        ASSERT_TRUE(tracker->LoadTarget(*target));
    }

    kestro::test::TestWorld world;
    // The pointers below refer to objects of the scene that the world's engine loaded; the fixture
    // does not delete them.
    Scene* scene = nullptr;
    ImageTrackerFrameFilter* tracker = nullptr;
    CameraDevice* camera = nullptr;
    ARSession* session = nullptr;
    GameObject* slot = nullptr;
    ImageTargetController* target = nullptr;
    std::filesystem::path marker;
    std::vector<std::string> events;
};

// The marker is a PNG named ".jpg", so the format has to be taken from the content.
TEST_F(ImageTrackingTest, TargetsStartFromAPictureFileWhateverItsName) {
    target->imageFileSource.path = marker.string();
    std::string error;
    ASSERT_TRUE(target->StartTarget(&error)) << error;
    ASSERT_TRUE(target->targetStarted());
    EXPECT_EQ(target->picture()->width(), 4);
    EXPECT_EQ(target->picture()->height(), 2);
    EXPECT_EQ(target->picture()->name, "pages/p1");
}

TEST_F(ImageTrackingTest, TargetsWithoutADecodablePictureDoNotStart) {
    const auto garbage = world.dataDir() / "garbage.jpg";
    WriteBytes(garbage, {0xff, 0xd8, 0xff, 0x00, 0x12});
    const auto truncated = world.dataDir() / "truncated.jpg";
    auto png = backends::graphics::EncodePng(Texture(8, 8));
    // Half of a valid PNG still starts like a picture, so the failure comes only once decoding
    // runs out of data.
    png.resize(png.size() / 2);
    WriteBytes(truncated, png);
    struct Case {
        std::filesystem::path path;
        std::string error;  // part of the error
    };
    const Case cases[] = {
        {world.dataDir() / "missing.jpg", "missing.jpg"},
        {garbage, "garbage.jpg"},
        {truncated, "truncated.jpg"},
        {"", "has no image file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Start from a started target: a failed restart must not keep the old picture.
        target->imageFileSource.path = marker.string();
        ASSERT_TRUE(target->StartTarget());
        target->imageFileSource.path = c.path.string();
        std::string error;
        EXPECT_FALSE(target->StartTarget(&error));
        // A failed start also undoes the earlier one, so the target cannot go on with a picture
        // that no longer matches its path.
        EXPECT_FALSE(target->targetStarted());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(ImageTrackingTest, OnlyStartedTargetsLoadAndTheKitMustBeInitialisedFirst) {
    // The target has no picture yet, so loading is refused and it gets no tracker.
    EXPECT_FALSE(tracker->LoadTarget(*target));
    EXPECT_EQ(target->tracker(), nullptr);
    EXPECT_TRUE(
        world.log().Contains("ImageTrackerFrameFilter: cannot load target \"pages/p1\": it has no decoded picture. "
                             "Start the target first."));

    // Nothing has initialised the kit at this point, so all three parts must refuse.
    EXPECT_FALSE(tracker->StartTracker());
    EXPECT_FALSE(camera->StartCamera());
    EXPECT_FALSE(session->StartSession());
    EXPECT_TRUE(
        world.log().Contains("CameraDevice: cannot start before the image-tracking kit is initialised. "
                             "Call ImageTrackingKit::Initialize first."));

    StartEverything();
    EXPECT_EQ(target->tracker(), tracker);
    EXPECT_EQ(tracker->targets(), (std::vector<ImageTargetController*>{target}));
    // Loading a target that is already loaded succeeds without adding it again.
    EXPECT_TRUE(tracker->LoadTarget(*target));
    EXPECT_EQ(tracker->targets().size(), 1u) << "loading twice keeps one entry";
}

TEST_F(ImageTrackingTest, FoundNeedsTheWholeChainRunning) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"tracker stopped", [this] { tracker->Stop(); }},
        {"camera stopped", [this] { camera->Stop(); }},
        {"session on an inactive object", [this] { session->gameObject().SetActive(false); }},
        {"target unloaded", [this] { tracker->UnloadTarget(*target); }},
        {"target picture gone",
         [this] {
             // Starting with an empty path fails and drops the picture, without an explicit
             // unload: having been loaded is not enough to be found.
             target->imageFileSource.path.clear();
             target->StartTarget();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // StartEverything does not reactivate the object, so without this line the cases after the
        // session's would be refused for the session's reason and prove nothing about their own.
        session->gameObject().SetActive(true);
        StartEverything();
        c.breakIt();
        EXPECT_FALSE(world.tracking().ReportFound(*target));
        EXPECT_FALSE(target->tracked());
    }
    // A refused report must not raise the event either.
    EXPECT_TRUE(events.empty());

    ImageTrackingKit uninitialised;
    EXPECT_FALSE(uninitialised.ReportFound(*target));
    EXPECT_TRUE(events.empty());
}

TEST_F(ImageTrackingTest, FoundAndLostAlternateWithTheTargetsObject) {
    StartEverything();
    EXPECT_FALSE(world.tracking().ReportLost(*target)) << "not tracked yet";
    EXPECT_TRUE(world.tracking().ReportFound(*target));
    EXPECT_FALSE(world.tracking().ReportFound(*target)) << "already tracked";
    EXPECT_TRUE(target->tracked());
    // Being found needs a running camera, but being lost must not, or a target would stay tracked
    // after the camera stops.
    camera->Stop();
    EXPECT_TRUE(world.tracking().ReportLost(*target)) << "a tracked target can always be lost";
    EXPECT_FALSE(world.tracking().ReportLost(*target));
    // Of the five reports only the two that changed the tracked state raised an event.
    EXPECT_EQ(events, (std::vector<std::string>{"found Slot0", "lost Slot0"}));
}

TEST_F(ImageTrackingTest, UnloadingOrDestroyingATrackedTargetLosesIt) {
    StartEverything();
    world.tracking().ReportFound(*target);
    // Unloading a tracked target raises its lost event by itself; the second call finds nothing to
    // unload and raises nothing.
    EXPECT_TRUE(tracker->UnloadTarget(*target));
    EXPECT_FALSE(tracker->UnloadTarget(*target));
    EXPECT_EQ(events, (std::vector<std::string>{"found Slot0", "lost Slot0"}));
    EXPECT_EQ(target->tracker(), nullptr);

    ASSERT_TRUE(tracker->LoadTarget(*target));
    // The tracker lists targets by pointer, so a destroyed one has to leave the list; this is
    // checked after one tick.
    Destroy(slot);
    world.Tick();
    EXPECT_TRUE(tracker->targets().empty());
}

}  // namespace

}  // namespace kestro::test
