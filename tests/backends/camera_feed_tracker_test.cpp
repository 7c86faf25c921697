/*
 * Runs the camera-feed tracker against folders of generated JPEG frames and checks on which frame
 * a target is reported found or lost. The fixture builds a scene in a TestWorld, and its target
 * callbacks write each report with the current tick number into events, which the tests compare
 * with exact lists. A tracker test writes its feed, calls StartEverything, adds the feed component
 * and then steps time with Frames. The last two tests open frame sources directly, without a
 * scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/tracking/camera_feed_tracker.h"
#include "kestro/backends/tracking/frame_sources.h"
#include "kestro/backends/tracking/synthetic_views.h"
#include "kestro/platform/ar/image_tracking.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/settings.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;
using backends::tracking::CameraFeedTracker;
using backends::tracking::MakeClutter;
using backends::tracking::MakeMarkerPicture;
using backends::tracking::OpenFrameSource;
using backends::tracking::OpenV4l2Frames;
using backends::tracking::RenderView;
using backends::tracking::TextureFromRgb;
using backends::tracking::ViewParams;
using platform::ARSession;
using platform::CameraDevice;
using platform::FrameSource;
using platform::ImageTargetController;
using platform::ImageTrackerFrameFilter;

const cv::Size kFrame(320, 240);

// Writes a folder of frames: `before` frames of clutter, `inside` frames with the page in view
// (moving a little), then `after` frames of clutter again.
void WriteFeed(const std::filesystem::path& folder, const cv::Mat& page, int before, int inside, int after) {
    std::filesystem::create_directories(folder);
    const cv::Mat background = MakeClutter(9, kFrame);
    for (int f = 0; f < before + inside + after; ++f) {
        // This copies only the Mat header, so the frame shares its pixels with background. That is
        // fine because a frame with the page replaces the header with a new picture and never
        // draws into the shared one.
        cv::Mat frame = background;
        if (f >= before && f < before + inside) {
            ViewParams view;
            view.heightFraction = 0.6f;
            // The page drifts sideways by 0.002 per frame: over 30 frames centre.x goes from 0.5
            // to 0.558, so consecutive pictures differ while the page stays well inside the view.
            view.centre = {0.5f + 0.002f * (f - before), 0.5f};
            frame = RenderView(background, page, view, nullptr, static_cast<std::uint32_t>(f));
        }
        char name[32];
        // Zero padding makes the order of the names the order of the frames: without it "frame10"
        // would sort before "frame2".
        std::snprintf(name, sizeof name, "frame%04d.jpg", f);
        // A failed ASSERT leaves only this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_TRUE(backends::graphics::SaveImageFile(folder / name, *TextureFromRgb(frame)));
    }
}

kestro::test::TestWorld::Options SmallScreen() {
    kestro::test::TestWorld::Options options;
    options.screenWidth = 90;
    options.screenHeight = 160;
    return options;
}

// The hunt's kit objects, an AR camera at the origin looking along +z, one target slot with a
// picture file, and the camera-feed tracker.
class CameraFeedTrackerTest : public ::testing::Test {
protected:
    // A small screen: the frame renderer scales every camera picture onto it.
    CameraFeedTrackerTest() : world(SmallScreen()) {
        world.engine().RegisterScene(0, "hunt", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
        auto& ar = scene->CreateGameObject("AR");
        tracker = &ar.AttachComponent<ImageTrackerFrameFilter>();
        camera = &ar.AttachComponent<CameraDevice>();
        session = &scene->CreateGameObject("Session").AttachComponent<ARSession>();
        scene->CreateGameObject("ARCamera").AttachComponent<Camera>().showsCameraPicture = true;
        slot = &scene->CreateGameObject("Slot0");
        target = &slot->AttachComponent<ImageTargetController>();
        target->imageFileSource.name = "pages/p1";
        // Frame() is evaluated when the callback runs, so each entry carries the number of the
        // tick that was under way, or of the next tick when the report comes between two ticks.
        target->TargetFound.Add([this](GameObject& go) { events.push_back("found " + go.name + " " + Frame()); });
        target->TargetLost.Add([this](GameObject& go) { events.push_back("lost " + go.name + " " + Frame()); });
        page = MakeMarkerPicture(5);
        picture = world.dataDir() / "p1.jpg";
        EXPECT_TRUE(backends::graphics::SaveImageFile(world.dataDir() / "p1.png", *TextureFromRgb(page)));
        std::filesystem::rename(world.dataDir() / "p1.png", picture);  // a PNG under its ".jpg" name
        feeds = world.dataDir() / "feeds";
    }
    // The settings are reached through a static accessor and not through the fixture's world, so
    // thresholds set by one test are cleared here before another test starts.
    ~CameraFeedTrackerTest() override { Settings::Current().Clear(); }

    std::string Frame() const { return std::to_string(frames); }

    // Adds a new feed object and points feed at it; an earlier feed stays in the scene until the
    // test destroys it. Waiting for recognition is switched on so that a frame's result arrives
    // within its own tick, which keeps the frame numbers in events the same on slow and fast
    // machines.
    CameraFeedTracker& AddFeed(const std::string& source) {
        feed = &scene->CreateGameObject("Feed").AttachComponent<CameraFeedTracker>();
        feed->source = source;
        feed->waitForRecognition = true;
        return *feed;
    }

    // Brings up tracking, tracker, camera and session before the target is started and loaded. The
    // picture path has to be set before StartTarget. Tests call this once, before they add a feed.
    void StartEverything() {
        world.tracking().Initialize();
        ASSERT_TRUE(tracker->StartTracker());
        ASSERT_TRUE(camera->StartCamera());
        ASSERT_TRUE(session->StartSession());
        target->imageFileSource.path = picture.string();
        ASSERT_TRUE(target->StartTarget());
        ASSERT_TRUE(tracker->LoadTarget(*target));
    }

    // With `draining` set, each frame's recognition is finished before the next frame starts,
    // as on a machine that keeps up, without the frame loop waiting for it.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Tick(1.0 / 30.0);
            if (draining) draining->WaitForRecognition();
            // Counted after the tick, so callbacks inside the first tick see 0 and the numbers in
            // events match the feed's frame numbers as long as the feed starts at tick 0 and is
            // not held up.
            ++frames;
        }
    }

    kestro::test::TestWorld world;
    Scene* scene = nullptr;
    ImageTrackerFrameFilter* tracker = nullptr;
    CameraDevice* camera = nullptr;
    ARSession* session = nullptr;
    GameObject* slot = nullptr;
    ImageTargetController* target = nullptr;
    CameraFeedTracker* feed = nullptr;
    // Set only while a feed runs without waiting; Frames then finishes its recognition between
    // ticks. It must be reset before that feed is destroyed, because Frames calls through it.
    CameraFeedTracker* draining = nullptr;
    cv::Mat page;
    std::filesystem::path picture;
    std::filesystem::path feeds;
    std::vector<std::string> events;
    int frames = 0;
};

// Frames 0-9 without the page, 10-39 with it, 40-59 without. The page is seen from its first
// frame, so found comes on the found-frames-th frame with it, and lost on the lost-frames-th
// frame without it; the notifications reach the slot exactly once each. A frame loop that does
// not wait for recognition reports each result one frame later, in the Update after it came in.
TEST_F(CameraFeedTrackerTest, APageInTheFeedIsFoundOnceAndLostOnceWithTheSetThresholds) {
    WriteFeed(feeds / "clip", page, 10, 30, 20);
    struct Case {
        const char* name;
        const char* found;
        const char* lost;
        bool wait;
        std::vector<std::string> events;
    };
    // By default a page is found on its 3rd frame and lost on the 5th frame without it: seen on
    // 10, 11 and 12 gives 12, missing from 40 to 44 gives 44. Thresholds 1 and 2 give 10 and 41.
    // Without waiting, both default numbers move one later, to 13 and 45.
    const Case cases[] = {
        {"defaults", nullptr, nullptr, true, {"found Slot0 12", "lost Slot0 44"}},
        {"thresholds 1 and 2", "1", "2", true, {"found Slot0 10", "lost Slot0 41"}},
        {"not waiting", nullptr, nullptr, false, {"found Slot0 13", "lost Slot0 45"}},
    };
    StartEverything();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the thresholds of the previous case, so a case with null entries really runs on
        // the defaults.
        Settings::Current().Clear();
        if (c.found) Settings::Current().Set(setting::kTrackingFoundFrames, c.found);
        if (c.lost) Settings::Current().Set(setting::kTrackingLostFrames, c.lost);
        events.clear();
        frames = 0;
        AddFeed((feeds / "clip").string()).WaitForTargets();
        // AddFeed has switched waiting on, so the case's own choice is applied afterwards and
        // before the first tick.
        feed->waitForRecognition = c.wait;
        if (!c.wait) draining = feed;
        // Ticks 0 to 24 end in the middle of the page's stretch of frames 10 to 39, so the target
        // must be tracked at this point in every case.
        Frames(25);
        EXPECT_TRUE(target->tracked());
        // Placed on the page: in front of the AR camera, at the page's distance.
        const auto pose = feed->PoseOf(*target);
        ASSERT_TRUE(pose.has_value());
        EXPECT_GT((*pose)[3][2], 0.1f);
        // The AR camera sits at the origin looking along +z, so the depth in the pose and the
        // slot's world z must be the same number.
        EXPECT_NEAR(slot->transform().position().z, (*pose)[3][2], 1e-4f);
        ASSERT_TRUE(world.ar().cameraPicture);
        // The camera picture keeps the feed's width of 320 and is not reduced to the 90-pixel
        // screen.
        EXPECT_EQ(world.ar().cameraPicture->width(), kFrame.width);

        // Together with the first 25 this makes 65 ticks, past the 60 frames of the clip, so both
        // the loss and the end of the feed fall inside.
        Frames(40);
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(feed->feedEnded());
        EXPECT_TRUE(
            world.log().Contains("CameraFeedTracker: the camera feed \"" + (feeds / "clip").string() + "\" ended"));
        // Cleared before the feed goes, since the Frames call below would otherwise use the
        // destroyed component.
        draining = nullptr;
        Destroy(&feed->gameObject());
        Frames(1);
    }
}

TEST_F(CameraFeedTrackerTest, StoppingTheCameraTakesFoundContentDownAndNothingIsFoundWhileItIsOff) {
    WriteFeed(feeds / "page", page, 0, 40, 0);
    StartEverything();
    AddFeed((feeds / "page").string()).WaitForTargets();
    Frames(5);
    // The page is in view from frame 0, so the third frame with it is number 2.
    ASSERT_EQ(events, (std::vector<std::string>{"found Slot0 2"}));
    camera->Stop();
    Frames(10);
    // The loss carries number 5, the first after the stop. Stopping the camera therefore does not
    // wait for the usual five frames without the page, which would have given 9.
    EXPECT_EQ(events, (std::vector<std::string>{"found Slot0 2", "lost Slot0 5"}));
    EXPECT_FALSE(feed->PoseOf(*target).has_value());

    // The feed waited while the camera was off: the page is still there when it comes back.
    ASSERT_TRUE(camera->StartCamera());
    Frames(5);
    // Fifteen ticks have passed when the camera returns, and finding starts counting afresh: 15,
    // 16 and 17 are the three frames needed.
    EXPECT_EQ(events.back(), "found Slot0 17");
    feed->SetEnabled(false);
    // No tick runs between disabling the feed and this check, so the loss has to be reported from
    // within SetEnabled. The counter already stands at 20.
    EXPECT_EQ(events.back(), "lost Slot0 20");
    EXPECT_FALSE(target->tracked());
}

TEST_F(CameraFeedTrackerTest, AnUnloadedTargetIsNoLongerRecognised) {
    WriteFeed(feeds / "page", page, 0, 20, 0);
    StartEverything();
    AddFeed((feeds / "page").string()).WaitForTargets();
    Frames(5);
    ASSERT_TRUE(target->tracked());
    tracker->UnloadTarget(*target);  // reports the loss itself
    // The feed has 20 frames with the page and only 15 are used by the end, so the page stays in
    // view throughout. A target that was still being recognised would add a second "found" entry.
    Frames(10);
    EXPECT_EQ(events, (std::vector<std::string>{"found Slot0 2", "lost Slot0 5"}));
}

TEST_F(CameraFeedTrackerTest, FeedsThatCannotBeReadAreLoggedOnce) {
    std::filesystem::create_directories(feeds / "empty");
    std::filesystem::create_directories(feeds / "broken");
    // Two readable clutter frames come first, so this feed opens normally and fails only when it
    // reaches the third file, written below.
    WriteFeed(feeds / "broken", page, 2, 0, 0);
    {
        std::FILE* f = std::fopen((feeds / "broken" / "frame0002.jpg").c_str(), "wb");
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    struct Case {
        std::string source;
        std::string line;
    };
    const std::string missing = (feeds / "missing.mp4").string();
    const std::string empty = (feeds / "empty").string();
    const std::string broken = (feeds / "broken").string();
    // The missing and empty sources fail on opening and are reported as "cannot open"; the broken
    // one fails while being read and is reported as "failed", with the name of the frame. The
    // missing path appears twice because the source's own error text is added after the tracker's.
    const Case cases[] = {
        {missing, "CameraFeedTracker: cannot open the camera feed \"" + missing + "\": cannot open " + missing +
                      ": No such file or directory"},
        {empty,
         "CameraFeedTracker: cannot open the camera feed \"" + empty + "\": " + empty + " holds no PNG or JPEG frames"},
        {broken, "CameraFeedTracker: the camera feed \"" + broken +
                     "\" failed: frame frame0002.jpg cannot be read: not a PNG or JPEG picture"},
        {"", "CameraFeedTracker: cannot open the camera feed \"\": no camera feed given"},
    };
    StartEverything();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Emptied for each case so that the count below covers this feed alone.
        world.log().Clear();
        AddFeed(c.source);
        Frames(5);
        // Five ticks pass after the failure could first occur or shortly before it, so a tracker
        // that tried again and logged on each tick would give a count above 1.
        EXPECT_EQ(world.log().Count(c.line), 1) << ::testing::PrintToString(world.log().Texts());
        Destroy(&feed->gameObject());
        Frames(1);
    }
    // events is not cleared between the cases, so this covers all of them together.
    EXPECT_TRUE(events.empty());
}

TEST(FrameSourceTest, VideoFilesDecodeFrameByFrameToTheirEnd) {
    std::string error;
    auto source = OpenFrameSource(std::string(KESTRO_SOURCE_DIR) + "/tests/support/media/silent_64x48_1s.mp4", &error);
    ASSERT_TRUE(source) << error;
    int count = 0;
    std::shared_ptr<Texture> frame;
    FrameSource::Status status;
    // The loop stops on any status other than Frame; the check after it separates a normal end
    // from a failure and prints the error text.
    while ((status = source->Next(&frame, &error)) == FrameSource::Status::Frame) {
        ++count;
        ASSERT_EQ(frame->width(), 64);
        ASSERT_EQ(frame->height(), 48);
        // Four bytes per pixel: 64 * 48 * 4 = 12288.
        ASSERT_EQ(frame->pixels().size(), 64u * 48u * 4u);
    }
    EXPECT_EQ(status, FrameSource::Status::Ended) << error;
    EXPECT_EQ(count, 10) << "a one-second clip at 10 frames a second";
    // Asking again after the end must give Ended once more, not an error or a restart from the
    // first frame.
    EXPECT_EQ(source->Next(&frame, &error), FrameSource::Status::Ended);
}

#ifdef __linux__
TEST(FrameSourceTest, DevicesThatAreNotCamerasAreRefused) {
    std::string error;
    EXPECT_FALSE(OpenV4l2Frames("/dev/null", &error));
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest of it open.
    EXPECT_EQ(error.rfind("/dev/null is not a video device", 0), 0u) << error;
    // Goes through the general opener, so the camera wording of the error also shows that a
    // "/dev/video" path is handled as a camera and not as a file or folder.
    EXPECT_FALSE(OpenFrameSource("/dev/video-kestro-missing", &error));
    EXPECT_EQ(error, "cannot open camera /dev/video-kestro-missing: No such file or directory");
}
#endif

}  // namespace

}  // namespace kestro::test
