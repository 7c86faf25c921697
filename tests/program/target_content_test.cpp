/*
 * Marker records of the kinds video, image, website and model are served to the hunt scene, which
 * is then driven through found and lost reports. Each test starts with StartWith, which serves the
 * records and one picture, starts the scene and waits until the targets are loaded, so slot i
 * belongs to record i. Found and Lost then act through the tracking world, and the checks read the
 * slot's objects, the log, the clip list and the opened addresses. Fades need frames, so alphas
 * are read after ticking for kFadeDone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hunt_fixture.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/engine/ui.h"

namespace kestro::test {

namespace {

using kestro::test::HuntTest;
using kestro::test::MarkerRecord;

// Seconds to tick before reading an alpha as final. The tests then compare with exactly 0 or 1, so
// this must not be shorter than the fades.
constexpr double kFadeDone = 0.3;

class TargetContentTest : public HuntTest {
protected:
    // Content must be served before Start, because loading begins there. The picture is 16 by 9,
    // and the image test recognises it by that width.
    void StartWith(const std::vector<MarkerRecord>& records) {
        ServeAll(records);
        ServePicture("/content/shown.png", kestro::test::PngBytes(16, 9, 120));
        Start();
        ASSERT_TRUE(AwaitTargetsLoaded(records.size()));
        Settle();
    }
    void Found(std::size_t i) { ASSERT_TRUE(world.tracking().ReportFound(slot(i))); }
    void Lost(std::size_t i) { ASSERT_TRUE(world.tracking().ReportLost(slot(i))); }
    // A null object counts as inactive, so a false result does not prove that the object exists.
    bool Active(engine::GameObject* object) const { return object && object->activeFlag(); }
    engine::GameObject* ImageOf(std::size_t i) const { return &slot(i).TrackableImage->gameObject(); }
};

// The kind is matched by exact case: "video" is not "VIDEO", so the slot keeps its image and the
// video holder stays off. The ghost image still fades out and back, since that depends on the
// report and not on the kind.
TEST_F(TargetContentTest, AKindInLowerCaseOnlyFadesTheGhostImage) {
    StartWith({{"p1", Url("/m/p1.jpg"), "video", Url("/v/clip.mp4")}});
    clips.Add(Url("/v/clip.mp4"), 1920, 1080, 3.0);
    Found(0);
    world.TickFor(kFadeDone);
    EXPECT_FLOAT_EQ(GhostAlpha(), 0.0f);
    EXPECT_TRUE(log().Contains("video"));
    EXPECT_FALSE(Active(slot(0).videoHolder()));
    EXPECT_TRUE(Active(ImageOf(0)));
    // The clip is registered and could be played, so an empty probe list shows that the unknown
    // kind never reached the video code.
    EXPECT_TRUE(clips.probed.empty());

    Lost(0);
    world.TickFor(kFadeDone);
    EXPECT_FLOAT_EQ(GhostAlpha(), 1.0f);
    EXPECT_TRUE(Active(ImageOf(0)));
}

TEST_F(TargetContentTest, AVideoPlaysOnItsMarkerFittedToItsPictureAndStopsWhenLost) {
    StartWith({{"p1", Url("/m/p1.jpg"), "VIDEO", Url("/v/clip.mp4")}});
    clips.Add(Url("/v/clip.mp4"), 1920, 1080, 3.0);
    auto& surface = *slot(0).videoSurface();
    auto& fitter = *surface.FindComponent<engine::AspectKeeper>();
    auto& player = *slot(0).holderVideoPlayer();

    Found(0);
    EXPECT_TRUE(Active(slot(0).videoHolder()));
    EXPECT_FALSE(Active(ImageOf(0)));
    EXPECT_EQ(fitter.aspectMode, engine::AspectRule::WidthControlsHeight);
    // The size arrives some time after the start, so the ratio can be checked only once the log
    // shows it. 1920 by 1080 gives 1.778.
    ASSERT_TRUE(Await([&] { return log().Contains("1920, 1080"); }, 10));
    EXPECT_FLOAT_EQ(fitter.aspectRatio, 1920.0f / 1080.0f);
    EXPECT_NEAR(fitter.aspectRatio, 1.778f, 0.001f);
    world.TickFor(kFadeDone);
    EXPECT_FLOAT_EQ(surface.alpha(), 1.0f);
    EXPECT_TRUE(player.isPlaying());

    auto& mainSurface = Get<engine::RawImage>("MainVideoSurface");
    // The main surface is made opaque by hand so that the fade to 0 after the loss can be seen.
    // The slot's own holder goes off at once, without a tick.
    mainSurface.SetAlpha(1.0f);
    Lost(0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(Active(slot(0).videoHolder()));
    // Losing a video does not bring the marker image back, so both the holder and the image are
    // off until the next found report.
    EXPECT_FALSE(Active(ImageOf(0)));
    world.TickFor(kFadeDone);
    EXPECT_FLOAT_EQ(mainSurface.alpha(), 0.0f);

    // Found again: played from the start, and the size is taken once per start.
    Found(0);
    // The first showing logged the size once, so a count of 2 marks the second start. It is
    // checked again after the fade to show that later frames add no third entry.
    ASSERT_TRUE(Await([&] { return log().Count("1920, 1080") == 2; }, 10));
    world.TickFor(kFadeDone);
    EXPECT_EQ(log().Count("1920, 1080"), 2);
    // A resumed player would carry the 0.3 seconds of the first showing and stand at 0.6 or later.
    // A value near 0.3 shows that it began again from zero.
    EXPECT_NEAR(player.time(), kFadeDone, 0.05);
}

TEST_F(TargetContentTest, AnImageShowsThePictureFromTheCacheAndHidesWhenLost) {
    StartWith({{"p1", Url("/m/p1.jpg"), "IMAGE", "", Url("/content/shown.png")}});
    // The holder is switched on by hand so that the found report has something to hide. Otherwise
    // the check below could pass without any work being done.
    slot(0).videoHolder()->SetActive(true);
    Found(0);
    EXPECT_FALSE(Active(slot(0).videoHolder()));
    EXPECT_TRUE(Active(ImageOf(0)));
    EXPECT_TRUE(ImageOf(0)->transform().parent()->gameObject().activeFlag());
    EXPECT_TRUE(log().Contains("TrackableImage"));
    const auto& texture = ImageOf(0)->FindComponent<engine::RawImage>()->texture;
    ASSERT_NE(texture, nullptr);
    // 16 is the width of the picture that StartWith serves at this record's content address.
    EXPECT_EQ(texture->width(), 16);

    Lost(0);
    EXPECT_FALSE(Active(ImageOf(0)));
    // Losing an image turns off the image object alone. Its parent stays on, ready for the next
    // found report.
    EXPECT_TRUE(ImageOf(0)->transform().parent()->gameObject().activeFlag());
}

// Two found reports with a loss between them give two openings of the same address, so nothing
// remembers that a page was already opened.
TEST_F(TargetContentTest, AWebsiteOpensAtEveryFoundReport) {
    StartWith({{"p1", Url("/m/p1.jpg"), "CTA_WEBSITE", "", "", "", "https://venue.example/tickets"}});
    Found(0);
    Lost(0);
    Found(0);
    EXPECT_EQ(world.app().openedUrls,
              (std::vector<std::string>{"https://venue.example/tickets", "https://venue.example/tickets"}));
    EXPECT_FALSE(Active(slot(0).videoHolder()));
    EXPECT_FALSE(Active(ImageOf(0)));
}

TEST_F(TargetContentTest, AWebPageOfAnyOtherSchemeIsNeverOpened) {
    const std::vector<std::string> pages = {"file:///data/data/app/shared_prefs/prefs.xml",
                                            "intent://scan/#Intent;scheme=zxing;end", "javascript:alert(1)",
                                            "content://contacts/people"};
    // Record i carries pages[i], so the loop below can use one index for the slot and for the
    // address expected in the log.
    StartWith({{"p1", Url("/m/p1.jpg"), "CTA_WEBSITE", "", "", "", pages[0]},
               {"p2", Url("/m/p2.jpg"), "CTA_WEBSITE", "", "", "", pages[1]},
               {"p3", Url("/m/p3.jpg"), "CTA_WEBSITE", "", "", "", pages[2]},
               {"p4", Url("/m/p4.jpg"), "CTA_WEBSITE", "", "", "", pages[3]}});
    for (int i = 0; i < 4; ++i) {
        Found(i);
        EXPECT_TRUE(log().Contains("Page not opened: refused page address " + pages[i] +
                                   " (only http and https pages are opened)"))
            << pages[i];
        Lost(i);
    }
    EXPECT_TRUE(world.app().openedUrls.empty());
}

TEST_F(TargetContentTest, AModelIsPlacedUnderItsAnchorWhichTurnsOnlyOnce) {
    StartWith({{"p1", Url("/m/p1.jpg"), "MODEL", "", "", "trophy"}});
    // The model starts inactive and off the origin, so the test can tell that being found switches
    // it on and that moving it under the anchor keeps its local position.
    auto& model = scene->CreateGameObject("Trophy");
    model.transform().localPosition = {0.0f, 0.5f, 0.0f};
    model.SetActive(false);
    // The lookup is static and keyed by the record's model name, so the entry must be there before
    // Found reads it.
    GamedayProgram::ImageDownloader::ModelAssetLookup["trophy"] = &model;
    engine::Transform& anchor = *slot(0).modelAnchor();

    Found(0);
    EXPECT_EQ(model.transform().parent(), &anchor);
    EXPECT_EQ(model.transform().localPosition, glm::vec3(0.0f, 0.5f, 0.0f));
    // A half turn may be reported as 180 or -180 degrees, hence the absolute value.
    EXPECT_NEAR(std::abs(anchor.localEulerAngles().y), 180.0f, 1e-3f);
    EXPECT_TRUE(model.activeFlag());
    EXPECT_TRUE(anchor.gameObject().activeFlag());

    Lost(0);
    EXPECT_FALSE(model.activeFlag());
    // A lost model is hidden but stays under its anchor, so finding it again needs no second
    // placing.
    EXPECT_EQ(model.transform().parent(), &anchor);

    Found(0);
    // A second half turn would bring the anchor back to 0 degrees, so 180 proves that the turn was
    // not repeated.
    EXPECT_NEAR(std::abs(anchor.localEulerAngles().y), 180.0f, 1e-3f);
    EXPECT_TRUE(model.activeFlag());
}

TEST_F(TargetContentTest, AModelThatIsNotInTheLookupOnlyHidesTheVideoHolder) {
    StartWith({{"p1", Url("/m/p1.jpg"), "MODEL"}, {"p2", Url("/m/p2.jpg"), "MODEL", "", "", "gone"}});
    auto& destroyed = scene->CreateGameObject("Gone");
    GamedayProgram::ImageDownloader::ModelAssetLookup["gone"] = &destroyed;
    // The lookup entry is not removed here, so slot 1 covers a name whose object is destroyed,
    // while slot 0 covers a record with no model name.
    engine::Destroy(&destroyed);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        slot(i).videoHolder()->SetActive(true);
        Found(i);
        EXPECT_FALSE(Active(slot(i).videoHolder()));
        EXPECT_EQ(slot(i).modelAnchor()->childCount(), 0);
        // With no model to place, the anchor must not turn either, or a later placing would start
        // from the wrong angle.
        EXPECT_EQ(slot(i).modelAnchor()->localEulerAngles(), glm::vec3(0.0f));
        Lost(i);
    }
}

TEST_F(TargetContentTest, TheLastReportDecidesTheGhostImage) {
    StartWith({{"p1", Url("/m/p1.jpg"), "IMAGE"}, {"p2", Url("/m/p2.jpg"), "IMAGE"}});
    Found(0);
    Found(1);
    world.TickFor(kFadeDone);
    EXPECT_FLOAT_EQ(GhostAlpha(), 0.0f);
    // Slot 1 is still tracked when slot 0 is lost, yet the ghost image returns. It follows the
    // latest report and not the number of tracked markers.
    Lost(0);
    world.TickFor(kFadeDone);
    EXPECT_TRUE(slot(1).tracked());
    EXPECT_FLOAT_EQ(GhostAlpha(), 1.0f);
}

}  // namespace

}  // namespace kestro::test
