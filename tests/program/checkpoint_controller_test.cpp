/*
 * Checks how the hunt's controller judges scans, counts checkpoints and reports progress. A scan
 * only starts a feedback clip; a tap on the clip is what counts a right scan and moves
 * NextCheckpoint, while a wrong scan's clip refuses the tap and goes away at its end. StartHunt
 * serves the data, starts the scene and subscribes to the controller's three events, which land in
 * one list so that their order can be compared. It has to run before a test touches the
 * controller.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hunt_fixture.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/program/checkpoint_controller.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using kestro::test::HuntTest;

// Only the order is filled in, so the names that turn up in the events cannot come from the scan;
// they come from the served list.
checkpoint Scanned(int order) {
    checkpoint record;
    record.order_id = order;
    return record;
}

class CheckpointTest : public HuntTest {
protected:
    // A hunt of `count` checkpoints with the feedback clips in the packaged folder: the right
    // scan's clip lasts two seconds, the wrong scan's one.
    void StartHunt(int count) {
        // What is served and the clips' lengths are set up before Start. With a count of 0 no
        // checkpoints are served and the wait for them is skipped, which leaves the hunt without a
        // list.
        ServeConfig();
        ServeMarkers({});
        if (count > 0) ServeCheckpoints(count);
        clips.Add(Clip("/NewClue.mp4"), 320, 180, 2.0);
        clips.Add(Clip("/wrongMarker.mp4"), 320, 180, 1.0);
        Start();
        controller = CheckpointController::Instance.get();
        ASSERT_NE(controller, nullptr);
        controller->CheckpointCollected.Add([this](const checkpoint& c) { events.push_back("collected " + c.name); });
        controller->LastCheckPointCollected.Add([this](const checkpoint& c) { events.push_back("last " + c.name); });
        controller->ScavengerHuntComplete.Add([this] { events.push_back("complete"); });
        if (count > 0) {
            ASSERT_TRUE(Await([&] { return log().Contains("checkpoints fetcher"); }));
        }
        Settle();
    }

    std::string Clip(const std::string& name) const { return world.packagedDir().string() + name; }
    engine::GameObject& feedback() const { return controller->feedbackVideoPlayer->gameObject(); }
    float FeedbackAlpha() const { return feedback().FindComponent<engine::CanvasGroup>()->alpha; }
    bool Tap() const { return feedback().FindComponent<engine::Button>()->Press(); }
    // Taps in the same frame as the scan: a right scan can be confirmed before its clip has faded
    // in.
    void ScanAndConfirm(int order) {
        controller->OnCheckpointScan(Scanned(order));
        ASSERT_TRUE(Tap());
    }

    CheckpointController* controller = nullptr;
    std::vector<std::string> events;
};

TEST_F(CheckpointTest, ARightScanFadesItsClipInAndCountsOnceTapped) {
    StartHunt(3);
    EXPECT_EQ(controller->GetHint(), "Clue 0");
    controller->OnCheckpointScan(Scanned(0));
    EXPECT_TRUE(log().Contains("Success"));
    EXPECT_EQ(controller->feedbackVideoPlayer->url, Clip("/NewClue.mp4"));
    EXPECT_TRUE(feedback().activeFlag());
    // The fade begins late: still 0 after 0.45 s, and complete by 1.05 s.
    world.TickFor(0.45);
    EXPECT_FLOAT_EQ(FeedbackAlpha(), 0.0f);
    world.TickFor(0.6);
    EXPECT_FLOAT_EQ(FeedbackAlpha(), 1.0f);
    EXPECT_EQ(controller->NextCheckpoint, 0);

    ASSERT_TRUE(Tap());
    EXPECT_EQ(controller->NextCheckpoint, 1);
    // The event carries the checkpoint expected next, not the one just scanned: order 0 was
    // confirmed, and "Checkpoint 1" is reported.
    EXPECT_EQ(events, std::vector<std::string>{"collected Checkpoint 1"});
    EXPECT_FALSE(feedback().activeFlag());
    EXPECT_EQ(controller->GetHint(), "Clue 1");
    EXPECT_EQ(controller->GetCurrentCheckpoint()->name, "Checkpoint 1");
}

TEST_F(CheckpointTest, AWrongScanCannotBeConfirmedAndHidesItsClipAtItsEnd) {
    StartHunt(3);
    ScanAndConfirm(0);
    auto& ghost = Get<engine::RawImage>("GhostImage");
    // Hidden by hand, so the full alpha checked below can only come from the ghost being brought
    // back.
    ghost.SetAlpha(0.0f);

    controller->OnCheckpointScan(Scanned(2));
    EXPECT_TRUE(log().Contains("Airball"));
    EXPECT_EQ(controller->feedbackVideoPlayer->url, Clip("/wrongMarker.mp4"));
    EXPECT_FALSE(Tap());
    world.TickFor(0.9);
    EXPECT_TRUE(feedback().activeFlag());
    // 1.1 s in all, just past the wrong clip's one second.
    world.TickFor(0.2);
    EXPECT_FALSE(feedback().activeFlag());
    world.TickFor(0.25);
    EXPECT_FLOAT_EQ(ghost.alpha(), 1.0f);
    EXPECT_EQ(controller->NextCheckpoint, 1);
    EXPECT_EQ(events, std::vector<std::string>{"collected Checkpoint 1"});
}

TEST_F(CheckpointTest, ARightScanAfterWrongOnesWaitsForTheTapPastItsEnd) {
    StartHunt(3);
    controller->OnCheckpointScan(Scanned(1));
    controller->OnCheckpointScan(Scanned(2));
    controller->OnCheckpointScan(Scanned(0));
    // Well past the right clip's two seconds: it has stopped playing but stays up for the tap.
    world.TickFor(3.0);
    EXPECT_FALSE(controller->feedbackVideoPlayer->isPlaying());
    EXPECT_TRUE(feedback().activeFlag());
    ASSERT_TRUE(Tap());
    EXPECT_EQ(controller->NextCheckpoint, 1);
}

TEST_F(CheckpointTest, TheLastCheckpointEndsTheHuntAndStaysExpected) {
    StartHunt(3);
    ScanAndConfirm(0);
    ScanAndConfirm(1);
    ScanAndConfirm(2);
    // The third confirmation collects nothing further: it reports the end, then the last
    // checkpoint. NextCheckpoint stays at 2, so the label reads "2/3" and scanning order 2 again
    // repeats the ending.
    EXPECT_EQ(events, (std::vector<std::string>{"collected Checkpoint 1", "collected Checkpoint 2", "complete",
                                                "last Checkpoint 2"}));
    EXPECT_EQ(controller->NextCheckpoint, 2);
    EXPECT_EQ(controller->GetCheckpointProgressData().ProgressLabel, "2/3");

    events.clear();
    ScanAndConfirm(2);
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "last Checkpoint 2"}));
    EXPECT_EQ(controller->NextCheckpoint, 2);
}

TEST_F(CheckpointTest, ProgressListsTheCachedIconsOfThePassedCheckpointsInOrder) {
    StartHunt(5);
    auto& lookup = GamedayProgram::ImageDownloader::UltimateHeadshotLookup;
    const auto first = std::make_shared<engine::Texture>(4, 4);
    const auto third = std::make_shared<engine::Texture>(6, 6);
    const auto fourth = std::make_shared<engine::Texture>(8, 8);
    lookup[Url("/icons/0.png")] = first;
    lookup[Url("/icons/2.png")] = third;
    lookup[Url("/icons/3.png")] = fourth;  // not passed yet
    // Positions 0, 1 and 2 now count as passed. Position 1 has no cached icon and is left out
    // without a gap, and position 3 is cached but not passed, so only the first and third icons
    // are listed.
    controller->NextCheckpoint = 3;

    const CheckpointProgressModel model = controller->GetCheckpointProgressData();
    EXPECT_EQ(model.ProgressLabel, "3/5");
    EXPECT_EQ(model.UnlockedIcons, (std::vector<std::shared_ptr<engine::Texture>>{first, third}));
    EXPECT_EQ(model.LockedTex, controller->lockedTex);
    EXPECT_NE(model.LockedTex, nullptr);
}

TEST_F(CheckpointTest, BeforeTheListArrivesNothingIsExpectedAndATapOnlyTakesTheClipDown) {
    StartHunt(0);
    EXPECT_EQ(controller->GetHint(), "");
    EXPECT_FALSE(controller->GetCurrentCheckpoint().has_value());
    EXPECT_EQ(controller->GetCheckpointProgressData().ProgressLabel, "0/0");

    // The tap is accepted and hides the clip, but with no list there is nothing to count.
    ScanAndConfirm(0);
    EXPECT_EQ(controller->NextCheckpoint, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(feedback().activeFlag());
    EXPECT_TRUE(log().Contains("No checkpoint at position 0 of the checkpoint list: the scan is not counted"));
}

TEST_F(CheckpointTest, ThePackagedClipsPlayFromThePackagedFolder) {
    for (const char* clip : {"NewClue.mp4", "wrongMarker.mp4"})
        fs::copy_file(fs::path(KESTRO_SOURCE_DIR) / "content/packaged" / clip, world.packagedDir() / clip);
    UseFfmpegProbe();
    StartHunt(3);
    auto& player = *controller->feedbackVideoPlayer;

    controller->OnCheckpointScan(Scanned(1));
    ASSERT_TRUE(AwaitMedia([&] { return player.isPlaying(); }));
    EXPECT_EQ(player.width(), 320);
    EXPECT_EQ(player.height(), 180);
    EXPECT_NEAR(player.length(), 2.0, 0.05);
    // The packaged wrong clip lasts about 2 s, not the one second set in StartHunt, so 2.2 s takes
    // it past its end.
    world.TickFor(2.2);
    EXPECT_FALSE(feedback().activeFlag());

    controller->OnCheckpointScan(Scanned(0));
    ASSERT_TRUE(AwaitMedia([&] { return player.isPlaying(); }));
    // Tells the new clip from the one played before it, since the same player shows both.
    EXPECT_EQ(player.preparedUrl(), Clip("/NewClue.mp4"));
    world.TickFor(2.2);
    EXPECT_TRUE(feedback().activeFlag());
}

}  // namespace

}  // namespace kestro::test
