/*
 * Drives the video player frame by frame and checks its state, position and notifications. In the
 * fixture a scripted probe stands in for the media service: Play or Prepare asks it for a job, the
 * test completes that job with Finish or Fail, and the player picks the answer up in a later
 * frame. Frames last a quarter second, so positions can be compared exactly. The last test runs a
 * real clip through the engine's own media service and has to wait in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestro/platform/media/video_player.h"
#include "support/safety_deadline.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using namespace engine;
using platform::MediaInfo;
using platform::MediaProbe;
using platform::VideoPlayer;

// Probes that finish when the test says so, with the answer the test gives.
class ScriptedProbe : public MediaProbe {
public:
    // Shared between the player, which polls ready(), and the test, which fills in the result and
    // sets done.
    class Job : public Pending {
    public:
        bool ready() const override { return done; }
        const MediaInfo& info() const override { return result; }
        bool done = false;
        MediaInfo result;
    };

    // Keeps the address and the job, so tests can count how often the player really probed, and
    // returns the same object that Finish and Fail complete later.
    std::shared_ptr<Pending> Probe(const std::string& url, bool) override {
        urls.push_back(url);
        jobs.push_back(std::make_shared<Job>());
        return jobs.back();
    }

    // Completes the most recent job, so the player must have asked for a probe first: on an empty
    // list back() is undefined.
    void Finish(double duration, int width = 64, int height = 48) {
        auto& job = *jobs.back();
        job.result.ok = true;
        job.result.width = width;
        job.result.height = height;
        job.result.duration = duration;
        job.done = true;
    }
    void Fail(const std::string& error) {
        jobs.back()->result.error = error;
        jobs.back()->done = true;
    }

    std::vector<std::string> urls;
    std::vector<std::shared_ptr<Job>> jobs;
};

// Each notification as "event@time", in the order raised.
struct Recorder {
    // The handlers hold this recorder's address, so it must not move or go away while the player
    // can still raise notifications.
    explicit Recorder(VideoPlayer& player) {
        player.becameReady.Add([this](VideoPlayer& p) { Note("prepared", p); });
        player.started.Add([this](VideoPlayer& p) { Note("started", p); });
        player.reachedEnd.Add([this](VideoPlayer& p) { Note("end", p); });
        player.playbackFailed.Add(
            [this](VideoPlayer&, const std::string& error) { events.push_back("error:" + error); });
    }
    // The time is read inside the handler, so it shows the position a listener sees at that
    // moment. std::to_string writes six decimals, hence "0.750000" in the expected lists.
    void Note(const char* what, const VideoPlayer& p) { events.push_back(what + ("@" + std::to_string(p.time()))); }
    std::vector<std::string> events;
};

class VideoPlayerTest : public ::testing::Test {
protected:
    VideoPlayerTest() {
        // The probe has to be in place before a test calls Play or Prepare, as that is when a job
        // is requested from it.
        world.engine().services().media = &probe;
        world.engine().RegisterScene(0, "video", [](Scene&) {});
        scene = world.engine().LoadSceneNow(0);
        object = &scene->CreateGameObject("Screen");
        player = &object->AttachComponent<VideoPlayer>();
        player->url = "clip.mp4";
    }

    // Frames of a quarter second, so positions are exact.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Tick(0.25);
    }

    kestro::test::TestWorld world;
    ScriptedProbe probe;
    // Set by the constructor and only borrowed; the fixture does not delete them.
    Scene* scene = nullptr;
    GameObject* object = nullptr;
    VideoPlayer* player = nullptr;
};

TEST_F(VideoPlayerTest, PlayPreparesThenPlaysToTheEndAndStopsThere) {
    Recorder recorder(*player);
    player->Play();
    Frames(2);
    EXPECT_FALSE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(recorder.events.empty());

    probe.Finish(1.0, 320, 180);
    // The frame that finds the probe finished prepares the player and starts the pending playback,
    // but does not advance it: the time is still 0.
    Frames(1);
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(player->width(), 320);
    EXPECT_EQ(player->height(), 180);
    EXPECT_EQ(player->length(), 1.0);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.0);

    // Four frames of 0.25 reach the length of 1.0; the fifth shows that the player then stays put
    // and does not raise the end again.
    Frames(5);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"prepared@0.000000", "started@0.000000", "end@1.000000"}));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 1.0);
    EXPECT_EQ(probe.urls.size(), 1u);

    // Playing again after the end starts over.
    player->Play();
    // The start is raised before the frame adds its quarter second, so the event says 0 while the
    // player is already at 0.25.
    Frames(1);
    EXPECT_EQ(recorder.events.back(), "started@0.000000");
    EXPECT_EQ(player->time(), 0.25);
}

TEST_F(VideoPlayerTest, LoopingRestartsAtZeroAndKeepsPlaying) {
    Recorder recorder(*player);
    player->isLooping = true;
    player->Prepare();
    probe.Finish(0.5);
    Frames(1);
    player->Play();
    // The positions run 0.25, 0, 0.25, 0, 0.25: each second frame reaches 0.5 and wraps. The wrap
    // comes before the notification, so both end events carry time 0.
    Frames(5);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"prepared@0.000000", "started@0.000000", "end@0.000000", "end@0.000000"}));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.25);
}

TEST_F(VideoPlayerTest, HandlersSeeTheStateTheyLeave) {
    // Stopping from the end handler (the portal's fire video does) leaves the player at 0.
    player->reachedEnd.Add([](VideoPlayer& p) { p.Stop(); });
    // Playing from the completion handler starts in the next frame.
    player->becameReady.Add([](VideoPlayer& p) { p.Play(); });
    int started = 0;
    player->started.Add([&](VideoPlayer&) { ++started; });
    player->Prepare();
    probe.Finish(0.5);
    Frames(1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(started, 0);
    // The first of these frames raises the start and moves to 0.25. The second reaches 0.5 and
    // raises the end, where the handler's Stop puts the time back to 0; the player must not
    // overwrite that afterwards.
    Frames(2);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.0);
}

TEST_F(VideoPlayerTest, StopAndPauseKeepThePreparation) {
    Recorder recorder(*player);
    player->Play();
    player->Stop();  // before the probe is back: it must not start on its own
    probe.Finish(2.0);
    // Stop cancels the wish to play but not the running probe, so its answer still prepares the
    // player.
    Frames(2);
    EXPECT_TRUE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());

    player->Play();
    Frames(3);
    player->Pause();
    Frames(2);
    EXPECT_EQ(player->time(), 0.75);
    player->Play();
    Frames(1);
    EXPECT_EQ(player->time(), 1.0);
    player->Stop();
    EXPECT_EQ(player->time(), 0.0);
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(probe.urls.size(), 1u);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"prepared@0.000000", "started@0.000000", "started@0.750000"}));
}

TEST_F(VideoPlayerTest, FailureReportsTheErrorAndNeverPrepares) {
    Recorder recorder(*player);
    player->Play();
    probe.Fail("No such file or directory");
    // Two frames more than the failure needs, to show that the error is reported once and not in
    // each frame.
    Frames(3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:No such file or directory"}));
    EXPECT_FALSE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(world.log().Contains("VideoPlayer: cannot open clip.mp4: No such file or directory"));

    // Without a service the failure takes the same route as a failed probe: an error event and a
    // log line naming the address. The earlier failure does not keep Prepare from trying again.
    world.engine().services().media = nullptr;
    player->Prepare();
    Frames(1);
    EXPECT_EQ(recorder.events.back(), "error:no media service");
    EXPECT_TRUE(world.log().Contains("VideoPlayer: cannot open clip.mp4: no media service"));
}

TEST_F(VideoPlayerTest, ANewUrlNeedsANewPreparation) {
    player->Prepare();
    probe.Finish(1.0, 64, 48);
    Frames(1);
    player->Play();
    Frames(1);

    player->url = "other.mp4";
    // Assigning an address changes nothing by itself; the prepared one stays until the next Play
    // or Prepare notices the difference.
    EXPECT_EQ(player->preparedUrl(), "clip.mp4");
    player->Play();  // not prepared for this address: prepares it first
    EXPECT_EQ(probe.urls.size(), 2u);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
    probe.Finish(3.0, 320, 180);
    // One frame takes up the answer and the next plays. The old clip had also reached 0.25, so a
    // position carried over would show as 0.5 here.
    Frames(2);
    EXPECT_EQ(player->preparedUrl(), "other.mp4");
    EXPECT_EQ(player->width(), 320);
    EXPECT_EQ(player->length(), 3.0);
    EXPECT_EQ(player->time(), 0.25);
}

TEST_F(VideoPlayerTest, ActivationFollowsPlayOnAwakeAndDeactivationStops) {
    auto& inactive = scene->CreateGameObject("Later");
    // Switched off before the player is attached, so that its address and playWhenAwake are set by
    // the time activation reads them.
    inactive.SetActive(false);
    auto& autoPlayer = inactive.AttachComponent<VideoPlayer>();
    autoPlayer.url = "clip.mp4";
    autoPlayer.playWhenAwake = true;
    // Activation already requests the probe, without a frame in between; the Finish below relies
    // on that job.
    inactive.SetActive(true);
    probe.Finish(4.0);
    // One frame to prepare and two to play make 0.5.
    Frames(3);
    EXPECT_TRUE(autoPlayer.isPlaying());
    EXPECT_EQ(autoPlayer.time(), 0.5);

    // Deactivation takes effect at once, like Stop: the time returns to 0 but the preparation is
    // kept.
    inactive.SetActive(false);
    EXPECT_FALSE(autoPlayer.isPlaying());
    EXPECT_EQ(autoPlayer.time(), 0.0);
    EXPECT_TRUE(autoPlayer.isPrepared());
}

TEST_F(VideoPlayerTest, AnUnknownDurationNeverEnds) {
    int ends = 0;
    player->reachedEnd.Add([&](VideoPlayer&) { ++ends; });
    player->Play();
    // A duration of 0 stands for unknown. Taken as a real length, it would be reached at once and
    // raise the end.
    probe.Finish(0.0);
    Frames(10);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(ends, 0);
}

// The desktop backend end to end: a real clip in the packaged folder.
TEST(VideoPlayerWithFfmpegTest, PreparesARealClip) {
    // No scripted probe is installed here, so the player uses the media service the world comes
    // with.
    kestro::test::TestWorld world;
    std::filesystem::copy_file(std::filesystem::path(KESTRO_SOURCE_DIR) / "tests/support/media/sound_320x180_2s.mp4",
                               world.packagedDir() / "NewClue.mp4");
    world.engine().RegisterScene(0, "video", [](Scene&) {});
    auto& player = world.engine().LoadSceneNow(0)->CreateGameObject("Screen").AttachComponent<VideoPlayer>();
    player.url = "NewClue.mp4";
    std::string error;
    player.playbackFailed.Add([&](VideoPlayer&, const std::string& e) { error = e; });
    player.Prepare();
    // Waits for success, an error or the deadline, whichever is first, so a stuck probe fails the
    // test instead of hanging it. The player takes up the answer during a Tick, and the short
    // sleep gives the probe real time to work.
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
         !player.isPrepared() && error.empty() && std::chrono::steady_clock::now() < end;) {
        world.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(player.isPrepared()) << error;
    EXPECT_EQ(player.width(), 320);
    EXPECT_EQ(player.height(), 180);
    // The tolerance allows for a stored duration that is not exactly two seconds, as streams end
    // on whole frames.
    EXPECT_NEAR(player.length(), 2.0, 0.05);
}

}  // namespace

}  // namespace kestro::test
