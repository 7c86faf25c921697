/*
 * Checks two timed parts of the onboarding screen: how the loading indicator follows the image
 * counters, and when the overlays fade. The band tests write the downloader's counters directly
 * and read the fill. The timer test holds back the onboarding answer, so that times measured from
 * the feed can be told from those measured from the scene's start. Both move the engine's clock by
 * ticking the world.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "hunt_fixture.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/program/onboarding.h"

namespace kestro::test {

namespace {

using kestro::test::HuntTest;

struct BandCase {
    int totalImages;
    // Entry i is the fill expected once i + 1 images have been counted.
    std::vector<float> fillAfterEachImage;
};

class OnboardingTest : public HuntTest {
protected:
    GamedayProgram::Onboarding& screen() const { return Get<GamedayProgram::Onboarding>("Onboarding"); }
};

class LoadingBandsTest : public OnboardingTest, public ::testing::WithParamInterface<BandCase> {};

// Nothing is served, so only the test counts images.
TEST_P(LoadingBandsTest, TheIndicatorFillsOnlyWhenABandIsEnteredStrictly) {
    const BandCase& c = GetParam();
    Start();
    world.Tick();
    auto& cache = *GamedayProgram::ImageDownloader::Instance;
    cache.TotalImages = c.totalImages;
    for (std::size_t i = 0; i < c.fillAfterEachImage.size(); ++i) {
        cache.ImageDownloaded = static_cast<int>(i) + 1;
        // The indicator is updated as the world ticks, so the new count needs some engine time
        // before it is read.
        world.TickFor(0.2);
        EXPECT_NEAR(screen().loadingIndicator->fillAmount, c.fillAfterEachImage[i], 1e-5f) << "after image " << i + 1;
    }
}

// Fill does not simply follow the count: with 4 expected, images 1 to 3 show nothing and the
// fourth fills it; with 5, the second image jumps to 0.4. With 2 expected, counting on to 4 leaves
// it at 1.
INSTANTIATE_TEST_SUITE_P(ImageCounts, LoadingBandsTest,
                         ::testing::Values(BandCase{3, {1.0f / 3, 2.0f / 3, 1.0f}},
                                           BandCase{4, {0.0f, 0.0f, 0.0f, 1.0f}},
                                           BandCase{5, {0.0f, 0.4f, 0.6f, 0.8f, 1.0f}},
                                           // Without an expected count the indicator stays where the scene put it.
                                           BandCase{0, {0.0f, 0.0f}}, BandCase{2, {0.0f, 1.0f, 1.0f, 1.0f}}),
                         [](const ::testing::TestParamInfo<BandCase>& info) {
                             return "Total" + std::to_string(info.param.totalImages) + "Counted" +
                                    std::to_string(info.param.fillAfterEachImage.size());
                         });

TEST_F(OnboardingTest, TimersRunFromTheFeedWhileTheWarningKeepsToTheSceneStart) {
    ServeAll({});
    // The handler waits on this promise. If an assertion ends the test early, destroying the
    // promise also makes the future ready, so the handler is not left waiting.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.ServeHandler("/onboarding", [this, released](const kestro::content::RecordedRequest&) {
        released.wait();
        kestro::content::Response response;
        response.body = R"({"data":[{"splash_image_url":")" + Url("/splash.png") + R"(","instructions_image_url":")" +
                        Url("/instructions.png") + R"("}]})";
        return response;
    });
    Start();
    ASSERT_TRUE(Await([&] { return log().Contains("Config Init"); }));
    // This second is the gap between the scene's start and the feed that the times below rely on.
    world.TickFor(1.0);
    release.set_value();
    ASSERT_TRUE(Await([&] { return log().Contains("Onboaring fetched"); }));
    ASSERT_NEAR(world.engine().time(), 1.0, 1e-6);

    auto& loading = Get<engine::CanvasGroup>("Loading");
    auto& splash = Get<engine::RawImage>("Splash");
    auto& warning = Get<engine::Text>("WarningMessage");
    // Takes an absolute engine time and ticks the difference, so calls must go forward in time.
    const auto at = [&](double t) { world.TickFor(t - world.engine().time()); };

    // The feed came at 1.0, so Loading goes about 2 seconds and the splash about 4 seconds after
    // it, near 3 and 5 on the clock. The warning comes near 10, counted from the scene's start;
    // counted from the feed it would come near 11.
    at(2.98);
    EXPECT_FLOAT_EQ(loading.alpha, 1.0f);
    at(3.3);
    EXPECT_FLOAT_EQ(loading.alpha, 0.0f);
    at(4.98);
    EXPECT_FLOAT_EQ(splash.alpha(), 1.0f);
    EXPECT_TRUE(splash.takesPointer);
    at(5.3);
    EXPECT_FLOAT_EQ(splash.alpha(), 0.0f);
    EXPECT_FALSE(splash.takesPointer);
    at(9.98);
    EXPECT_FLOAT_EQ(warning.alpha(), 0.0f);
    at(10.3);
    EXPECT_FLOAT_EQ(warning.alpha(), 1.0f);

    auto& group = *screen().screenCG;
    EXPECT_TRUE(group.catchesPointer);
    ASSERT_TRUE(Get<engine::Button>("NextButton").Press());
    // The screen lets go of the pointer as soon as the button is pressed, before any tick; its
    // alpha is checked only after 0.3 seconds.
    EXPECT_FALSE(group.catchesPointer);
    EXPECT_FALSE(group.interactable);
    world.TickFor(0.3);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FLOAT_EQ(Get<engine::RawImage>("Instructions").alpha(), 0.0f);
}

}  // namespace

}  // namespace kestro::test
