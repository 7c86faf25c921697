/*
 * Checks what the portal's dome shows, a downloaded picture or a video, and when the video and the
 * sound start. Both tests load the scene from the fixture's document and press OpenPortalButton;
 * the video test changes the document before loading, and compares the players before and after
 * the press.
 */
#include <gtest/gtest.h>

#include "kestro/images/portal_image_downloader.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/media/video_player.h"
#include "kestro/portal/skydome.h"
#include "portal/portal_scene_fixture.h"

namespace kestro::test {
namespace {

using SkydomeScene = PortalSceneTest;

TEST_F(SkydomeScene, ThePictureGoesOnTheDomeClampedAndNoVideoPlays) {
    ASSERT_NO_FATAL_FAILURE(LoadUntilReadyToGenerate(document));
    // Throws if the picture was never cached, which fails the test; the dome must then hold this
    // very texture, not an equal one.
    const auto picture = Portal::ImageDownloader::SeverAssets.at(Url("/img/dome.png"));
    EXPECT_EQ(Get<engine::MeshRenderer>("SkyDome").material()->GetTexture("_MainTex"), picture);
    EXPECT_EQ(picture->wrapMode, engine::WrapMode::Clamp);

    ASSERT_TRUE(Press("OpenPortalButton"));
    TickFor(1.0);
    EXPECT_FALSE(Get<platform::VideoPlayer>("SkyDome").isPlaying());
    EXPECT_TRUE(Get<platform::VideoPlayer>("SkyDome").url.empty());
    EXPECT_FALSE(Get<platform::AudioSource>("PortalMediator").isPlaying());
}

TEST_F(SkydomeScene, AVideoDomeIsPreparedWithTheConfigurationAndPlaysOnlyOnceGenerated) {
    document["portal"]["isSkydomeVideo"] = true;
    ASSERT_NO_FATAL_FAILURE(LoadUntilOnboarding(document));
    auto& video = Get<platform::VideoPlayer>("SkyDome");
    EXPECT_EQ(video.url, document["portal"]["skydomeVideo"].get<std::string>());
    ASSERT_TRUE(TickUntil([&] { return video.isPrepared(); })) << "the dome video was never prepared";
    ASSERT_NE(video.drawTarget, nullptr);
    EXPECT_EQ(video.drawTarget->width(), video.width());

    // The picture is downloaded and counted, but never put on the dome.
    EXPECT_EQ(server.CountRequests("/img/dome.png"), 1);
    EXPECT_EQ(Get<engine::MeshRenderer>("SkyDome").material()->GetTexture("_MainTex"), nullptr);

    // Gets past the splash, so that NextButton takes the press; the reported plane then comes
    // before OpenPortalButton is pressed.
    TickFor(3.5);
    ASSERT_TRUE(Press("NextButton"));
    world.Tick();
    world.ar().ReportNewPlanes(1);
    world.Tick();
    // A prepared video must still be waiting here; without this check, one that started early
    // would pass the test too.
    EXPECT_FALSE(video.isPlaying());
    EXPECT_FALSE(Get<platform::AudioSource>("PortalMediator").isPlaying());
    ASSERT_TRUE(Press("OpenPortalButton"));
    TickFor(0.3);
    EXPECT_TRUE(video.isPlaying());
    EXPECT_TRUE(Get<platform::AudioSource>("PortalMediator").isPlaying());
}

}  // namespace
}  // namespace kestro::test
