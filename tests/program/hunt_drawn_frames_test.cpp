#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "hunt_fixture.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/storage/files.h"
#include "support/drawn_frame.h"

namespace kestro::test {
namespace {

// Solid pictures (told apart by their shade) over a camera picture of another colour.
constexpr glm::u8vec3 kCamera{40, 90, 120};
constexpr std::uint8_t kSplash = 70;
constexpr std::uint8_t kInstructions = 150;
constexpr std::uint8_t kGhost = 100;
constexpr std::uint8_t kShown = 200;  // the picture an IMAGE marker shows
constexpr glm::u8vec3 kNavShade{15, 18, 26};
constexpr glm::u8vec3 kButtonShade{41, 46, 64};
constexpr glm::u8vec3 kWhite{255, 255, 255};
// Shares below this count as absent: 0.002 of a 1080 by 1920 frame is about 4147 pixels.
constexpr double kNone = 0.002;  // text edges blend into what is behind them
constexpr float kMarkerDistance = 0.3f;

// The colour PngBytes gives a shade.
glm::u8vec3 Shade(std::uint8_t shade) {
    // One pixel is enough, since the picture is flat and three channels are read.
    const auto p = Picture(1, 1, shade).pixels();
    return {p[0], p[1], p[2]};
}

class HuntDrawnFrames : public HuntTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // The size has to reach the base constructor, because the world is built there, before SetUp
    // runs.
    HuntDrawnFrames() : HuntTest(OnScreen(GetParam())) {}

    void SetUp() override {
        std::string why;
        if (!frames.Attach(world, kCamera, &why)) GTEST_SKIP() << "no offscreen OpenGL: " << why;
        // Every record names every kind's content: only its own kind may show.
        const auto record = [&](const std::string& name, const char* kind) {
            return MarkerRecord{
                name,           Url("/m/" + name + ".jpg"), kind, Url("/clips/navy.mp4"), Url("/content/shown.png"),
                "no-such-model"};
        };
        ServeAll({record("page", "IMAGE"), record("model", "MODEL"), record("video", "VIDEO"), record("lower", "video"),
                  record("none", "")});
        const auto clip = platform::ReadFileBytes(std::filesystem::path(KESTRO_SOURCE_DIR) /
                                                  "tests/support/media/sound_320x180_2s.mp4");
        ASSERT_TRUE(clip);
        server.ServeBytes("/clips/navy.mp4", {clip->begin(), clip->end()}, "video/mp4");
        // Full-screen pages in a phone's shape: they are drawn whole, in their own shape.
        ServePicture("/splash.png", PngBytes(9, 16, kSplash));
        ServePicture("/instructions.png", PngBytes(9, 16, kInstructions));
        ServePicture("/ghost.png", PngBytes(8, 8, kGhost));
        ServePicture("/content/shown.png", PngBytes(16, 9, kShown));
    }

    glm::vec2 size() const { return {GetParam().width, GetParam().height}; }
    float scale() const { return std::min(size().x / 1080.0f, size().y / 1920.0f); }
    Frame Drawn() { return frames.Draw(); }
    void ExpectEveryControlOnScreen() { EXPECT_EQ(ControlsOffScreen(*scene, size()), ""); }
    // A finger down and up at the middle of the control, as a user taps it.
    void Tap(const std::string& name) {
        for (const auto& control : DrawnControls(*scene, size()))
            if (control.name == name) {
                world.engine().input().SetPointer(true, (control.rect.min + control.rect.max) * 0.5f);
                world.Tick();
                world.engine().input().SetPointer(false);
                world.Tick();
                return;
            }
        ADD_FAILURE() << name << " is not drawn";
    }
    // Every marker's target loaded, the onboarding played and closed with its Next button.
    void StartToTheCameraView() {
        Start();
        ASSERT_TRUE(AwaitTargetsLoaded(5));
        Settle();
        world.TickFor(6.0);
        Tap("NextButton");
        world.TickFor(0.6);
    }
    // The marker lies face on, straight ahead of the AR camera.
    void FindAhead(std::size_t i) {
        slot(i).transform().SetPosition({0.0f, 0.0f, kMarkerDistance});
        slot(i).transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(world.tracking().ReportFound(slot(i)));
    }

    // Where a found marker (0.1 m wide, its picture 4:3) lies on the screen, with a height.
    ScreenRect OnMarker(float height) const {
        const auto& arCamera = *scene->FindFirstOfType<engine::Camera>();
        const glm::vec3 low = arCamera.ScreenPointOf({-0.05f, -height * 0.5f, kMarkerDistance});
        const glm::vec3 high = arCamera.ScreenPointOf({0.05f, height * 0.5f, kMarkerDistance});
        return {glm::min(glm::vec2(low), glm::vec2(high)), glm::max(glm::vec2(low), glm::vec2(high))};
    }
    static ScreenRect Inset(ScreenRect rect, float by) { return {rect.min + by, rect.max - by}; }

    JudgedFrames frames;
};

TEST_P(HuntDrawnFrames, OnboardingThenTheCameraViewWithMarkerContentOnTheMarker) {
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(2));
    Settle();
    world.TickFor(6.0);  // loading fades, then the splash
    Frame onboarding = Drawn();
    EXPECT_LT(onboarding.Share(kCamera), kNone) << "the onboarding covers the camera view";
    EXPECT_GT(onboarding.Share(Shade(kInstructions)), 0.6);
    EXPECT_LT(onboarding.Share(Shade(kSplash)), kNone);
    ExpectEveryControlOnScreen();

    Tap("NextButton");
    world.TickFor(0.6);
    Frame camera = Drawn();
    EXPECT_GT(camera.Share(kCamera), 0.2);
    EXPECT_LT(camera.Share(Shade(kInstructions)), kNone);
    // Screen y counts up from the bottom edge, so the strip runs from 0 to this height.
    const float navTop = 220.0f * scale();
    const ScreenRect strip{{0.0f, 0.0f}, {size().x, navTop}};
    // Background and buttons together make up the strip, so their shares are added; up to 0.3 is
    // left for other colours.
    EXPECT_GT(camera.Share(kNavShade, strip) + camera.Share(kButtonShade, strip), 0.7) << "the strip along the bottom";
    EXPECT_LT(camera.Share(kCamera, strip), kNone);
    const ScreenRect ghost = camera.Extent(Shade(kGhost));
    // An assertion, because the position checks below mean nothing without a drawn area.
    ASSERT_LT(ghost.min.x, ghost.max.x) << "the ghost is not drawn";
    EXPECT_GT(ghost.min.y, navTop) << "the ghost is clear of the navigation strip";
    EXPECT_LT(ghost.max.y, size().y);
    ExpectEveryControlOnScreen();

    // The picture fits the marker (0.1 m wide, 4:3), its own 16:9 kept, centred on it.
    FindAhead(0);
    // The download finishes in frames of zero length, then 0.3 seconds of virtual time let the
    // ghost fade.
    Settle();
    world.TickFor(0.3);
    Frame found = Drawn();
    const ScreenRect shown = found.Extent(Shade(kShown));
    ASSERT_LT(shown.min.x, shown.max.x) << "the marker's picture is not drawn";
    const auto& arCamera = *scene->FindFirstOfType<engine::Camera>();
    // Two points 0.1 m apart at the marker's distance give its width in pixels. If that is 320,
    // the picture should be 320 by 180, while the 4:3 marker itself would be 240 high.
    const float markerWidth = arCamera.ScreenPointOf({0.05f, 0.0f, kMarkerDistance}).x -
                              arCamera.ScreenPointOf({-0.05f, 0.0f, kMarkerDistance}).x;
    EXPECT_NEAR(shown.max.x - shown.min.x, markerWidth, 3.0f);
    EXPECT_NEAR(shown.max.y - shown.min.y, markerWidth * 9.0f / 16.0f, 3.0f);
    EXPECT_NEAR((shown.min.x + shown.max.x) * 0.5f, size().x * 0.5f, 2.0f);
    EXPECT_NEAR((shown.min.y + shown.max.y) * 0.5f, size().y * 0.5f, 2.0f);
    EXPECT_LT(found.Share(Shade(kGhost)), kNone) << "the ghost fades while a marker is found";

    ASSERT_TRUE(world.tracking().ReportLost(slot(0)));
    world.TickFor(0.3);
    EXPECT_LT(Drawn().Share(Shade(kShown)), kNone) << "nothing is left once the marker is lost";

    // A model slot whose model is not there draws nothing at all.
    FindAhead(1);
    world.TickFor(0.3);
    Frame model = Drawn();
    EXPECT_LT(model.Share(kWhite), kNone);
    // The camera picture must still be there, or a frame that drew nothing would pass the check
    // for white.
    EXPECT_GT(model.Share(kCamera), 0.2);
}

// The Back control lies over the camera view and over the onboarding's loading screen, where a
// tap on it ends the module before anything has arrived.
TEST_P(HuntDrawnFrames, TheBackControlIsThereFromTheFirstFrameAndLeaves) {
    Start();
    world.Tick();
    Drawn();
    EXPECT_FALSE(world.app().quitRequested);
    Tap("BackButton");
    EXPECT_TRUE(world.app().quitRequested) << "the Back control did not leave while loading";
}

TEST_P(HuntDrawnFrames, TheBackControlStaysOnTheCameraView) {
    ASSERT_NO_FATAL_FAILURE(StartToTheCameraView());
    Drawn();
    ExpectEveryControlOnScreen();
    bool drawn = false;
    for (const auto& control : DrawnControls(*scene, size())) drawn = drawn || control.name == "BackButton";
    EXPECT_TRUE(drawn);
}

// Found, each kind draws only its own content on the marker: the picture for IMAGE, the
// playing clip across the marker's width with its own shape for VIDEO, nothing for MODEL without
// a model or an unknown kind; lost, nothing of it is left.
TEST_P(HuntDrawnFrames, EachMarkerKindDrawsOnlyItsOwnContentAndNothingOnceLost) {
    constexpr glm::u8vec3 kNavy{0, 0, 128};  // the clip's colour
    constexpr int kVideoTolerance = 30;
    UseFfmpegProbe();
    ASSERT_NO_FATAL_FAILURE(StartToTheCameraView());
    const float inset = 3.0f;
    const ScreenRect marker = Inset(OnMarker(0.075f), inset);
    const ScreenRect clip = Inset(OnMarker(0.1f * 180.0f / 320.0f), inset);
    const ScreenRect aboveClip{{marker.min.x, clip.max.y + 2.0f * inset}, marker.max};

    for (std::size_t i = 0; i < 5; ++i) {
        const std::string kind = slot(i).TrackableType;
        SCOPED_TRACE("kind \"" + kind + "\"");
        FindAhead(i);
        if (kind == "VIDEO") {
            auto& player = *slot(i).holderVideoPlayer();
            ASSERT_TRUE(AwaitMedia([&] { return player.isPlaying(); })) << "the clip never played";
        }
        Settle();
        world.TickFor(0.4);
        Frame found = Drawn();
        const double picture = found.Share(Shade(kShown), marker);
        const double video = found.Share(kNavy, clip, kVideoTolerance);
        if (kind == "IMAGE") {
            EXPECT_GT(picture, 0.5) << "the picture is not drawn on its marker";
        } else {
            EXPECT_LT(picture, kNone) << "another kind's picture is drawn";
        }
        if (kind == "VIDEO") {
            EXPECT_GT(video, 0.9) << "the clip is not drawn across its marker";
            EXPECT_GT(found.Share(kCamera, aboveClip), 0.8) << "the clip is not kept to its own shape";
            EXPECT_GT(slot(i).holderVideoPlayer()->time(), 0.0) << "the clip is not playing";
        } else {
            EXPECT_LT(found.Share(kNavy, marker, kVideoTolerance), kNone) << "another kind's clip is drawn";
        }
        if (kind != "IMAGE" && kind != "VIDEO") {
            EXPECT_GT(found.Share(kCamera, marker), 0.9) << "something is drawn";
        }

        ASSERT_TRUE(world.tracking().ReportLost(slot(i)));
        world.TickFor(0.4);
        // The ghost fades back in over the middle of the view, where the marker was.
        Frame lost = Drawn();
        EXPECT_LT(lost.Share(Shade(kShown), marker), kNone) << "the picture is left once the marker is lost";
        EXPECT_LT(lost.Share(kNavy, marker, kVideoTolerance), kNone) << "the clip is left once the marker is lost";
        EXPECT_GT(lost.Share(Shade(kGhost), marker), 0.9) << "the ghost is not back";
    }
}

// Each navigation button brings its own screen over the camera view and hides the others; Back
// returns to the camera view first and leaves the hunt from there.
TEST_P(HuntDrawnFrames, TheNavigationBarShowsItsThreeScreensAndBackReturnsToTheCameraView) {
    constexpr glm::u8vec3 kLocked{96, 96, 96};
    ServeCheckpoints(3);
    ASSERT_NO_FATAL_FAILURE(StartToTheCameraView());
    ASSERT_GT(Drawn().Share(kCamera), 0.2);
    const auto open = [&](const char* button) {
        Tap(button);
        world.TickFor(0.6);
        return Drawn();
    };
    const ScreenRect above{{0.0f, 220.0f * scale()}, size()};

    Frame progress = open("CheckpointsButton");
    EXPECT_GT(progress.Share(kLocked), 0.05) << "the twelve slots of checkpoints not yet found";
    EXPECT_LT(progress.Share(kCamera, above), kNone) << "the progress screen covers the camera view";
    EXPECT_EQ(Get<engine::Text>("ProgressLabel").text, "0/3");

    Frame leaderboard = open("LeaderboardButton");
    EXPECT_LT(leaderboard.Share(kLocked), kNone) << "the progress screen is hidden";
    EXPECT_LT(leaderboard.Share(kCamera, above), kNone);
    EXPECT_EQ(Get<engine::Text>("PlayerRows").text, "Checkpoint 0\nCheckpoint 1\nCheckpoint 2");
    const ScreenRect rows{{0.0f, size().y * 0.5f}, {size().x, size().y - 240.0f * scale()}};
    EXPECT_GT(leaderboard.Share(kWhite, rows, 60), 0.002) << "the players' names are drawn";

    Frame camera = open("CameraButton");
    EXPECT_GT(camera.Share(kCamera, above), 0.2) << "the camera view is back";
    EXPECT_TRUE(Object("HintPopUp").activeFlag());
    EXPECT_EQ(Get<engine::Text>("HintText").text, "Clue 0") << "the hint of the checkpoint expected next";
    EXPECT_LT(camera.Share(kWhite), kNone) << "no empty picture box in the pop-up";
    ExpectEveryControlOnScreen();
    Tap("ShowHintButton");
    EXPECT_FALSE(Object("HintPopUp").activeFlag()) << "the hint button closes the pop-up";
    Tap("ShowHintButton");
    EXPECT_TRUE(Object("HintPopUp").activeFlag()) << "and opens it again";

    open("LeaderboardButton");
    world.engine().input().PressKey(engine::KeyName::Escape);
    world.TickFor(0.6);
    EXPECT_GT(Drawn().Share(kCamera, above), 0.2) << "Back returns to the camera view";
    EXPECT_FALSE(log().ContainsPrefix("QuitKestro"));
    world.engine().input().PressKey(engine::KeyName::Escape);
    world.Tick();
    EXPECT_TRUE(log().ContainsPrefix("QuitKestro")) << "Back from the camera view leaves the hunt";
}

// The screen's name becomes part of the test name, so it has to be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, HuntDrawnFrames, ::testing::ValuesIn(kJudgedScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestro::test
