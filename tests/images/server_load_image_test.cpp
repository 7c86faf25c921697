/*
 * Checks two image widgets, Portal's and GamedayProgram's, in small scenes that also hold a
 * configuration and an image downloader, with pictures coming from a test server. A typical test
 * launches the scene, gives a widget an address, waits in Settle for the transfers and compares
 * the widget's texture with the entry in the downloader's static lookup. Textures are compared as
 * shared pointers, so an equal picture in a second texture object would not pass. The launch
 * helpers fill the fixtures' raw pointers and must run before a test uses them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/images/gameday_server_load_image.h"
#include "kestro/images/portal_image_downloader.h"
#include "kestro/images/portal_server_load_image.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/engine/material.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/portal/document/config.h"

namespace kestro::test {

namespace {

using kestro::test::LaunchTest;
using kestro::test::PngBytes;
using kestro::test::RoutineHost;

class PortalServerLoadImageTest : public LaunchTest {
protected:
    PortalServerLoadImageTest() { server.ServeBytes("/img/a.png", PngBytes(8, 4, 10), "image/png"); }

    // Widgets on raw images; `configure` sets their authored values before they wake.
    void LaunchPortal(int widgets, const std::function<void(Portal::ServerLoadImage&)>& configure = {}) {
        Launch([&](engine::Scene& s) {
            s.CreateGameObject("Config").AttachComponent<Portal::Config>();
            s.CreateGameObject("ImageDownloader").AttachComponent<Portal::ImageDownloader>();
            host = &s.CreateGameObject("Host").AttachComponent<RoutineHost>();
            // Starting from an empty list keeps images[i] equal to the widget named "Widget" plus
            // i, even if the builder runs again.
            images.clear();
            for (int i = 0; i < widgets; ++i) {
                auto& go = s.CreateGameObject("Widget" + std::to_string(i));
                go.AttachComponent<engine::RawImage>();
                auto& widget = go.AttachComponent<Portal::ServerLoadImage>();
                // Set before configure runs, so a test can still turn offline mode on for the
                // widget's first wake.
                widget.offlineMode = false;
                if (configure) configure(widget);
                images.push_back(&widget);
            }
        });
        world->Tick();
    }

    // Returns null for an address without an entry. Using find leaves the lookup unchanged, where
    // operator[] would insert an empty entry and disturb later checks.
    std::shared_ptr<engine::Texture> Cached(const std::string& url) const {
        const auto found = Portal::ImageDownloader::SeverAssets.find(url);
        return found == Portal::ImageDownloader::SeverAssets.end() ? nullptr : found->second;
    }

    RoutineHost* host = nullptr;
    std::vector<Portal::ServerLoadImage*> images;
};

TEST_F(PortalServerLoadImageTest, ScreenSetAddressesNameTheDeviceClassFile) {
    LaunchPortal(1);
    // The set is marked inactive, yet SetAssetUrl is still expected to fill in imageURL from it.
    Portal::MultipleScreenAssets splash{.format = "png", .isActive = false, .parentUrl = Url("/art/")};
    // Near-equal shapes can still get different files: 1080x1920 has a ratio of 0.5625 and
    // 760x1350 about 0.563, but they map to iphone67.png and android.png. The landscape row,
    // 1920x1080, gets the same file as the 1536x2048 tablet.
    const struct {
        int width;
        int height;
        const char* file;
    } screens[] = {
        {1080, 1920, "iphone67.png"}, {1080, 2160, "iphonex.png"},    {1080, 1800, "iphone5.png"},
        {1200, 1920, "iphone4.png"},  {1536, 2048, "ipad.png"},       {1920, 1080, "ipad.png"},
        {760, 1350, "android.png"},   {1080, 2000, "iphone6p7p.png"},
    };
    for (const auto& screen : screens) {
        // The size must change before SetAssetUrl, because the file name is already checked right
        // after that call, with no frame in between.
        world->app().SetScreenSize(screen.width, screen.height);
        images[0]->SetAssetUrl(splash);
        EXPECT_EQ(images[0]->imageURL, Url("/art/") + screen.file) << screen.width << "x" << screen.height;
    }
    Settle();
    EXPECT_EQ(server.CountRequests("/art/iphone67.png"), 1);
    // Two rows of the table choose ipad.png and each sends its own request, while iphone67.png is
    // chosen by one row only.
    EXPECT_EQ(server.CountRequests("/art/ipad.png"), 2);
}

TEST_F(PortalServerLoadImageTest, OneAnnouncementUpdatesEveryWidgetOfThatAddress) {
    LaunchPortal(3);
    images[0]->ImageURL(Url("/img/a.png"));
    // This is the only call that downloads the picture. The first widget just holds the same
    // address and receives the texture when it is announced; the third holds another address and
    // must stay empty.
    images[1]->SetAssetUrl(Url("/img/a.png"));
    images[2]->ImageURL(Url("/img/other.png"));
    Settle();
    ASSERT_NE(Cached(Url("/img/a.png")), nullptr);
    EXPECT_EQ(images[0]->rawImage->texture, Cached(Url("/img/a.png")));
    EXPECT_EQ(images[1]->rawImage->texture, Cached(Url("/img/a.png")));
    EXPECT_EQ(images[2]->rawImage->texture, nullptr);
    EXPECT_EQ(server.CountRequests("/img/a.png"), 1) << "setting ImageURL starts no download";

    // An address already in memory is shown as soon as it is set.
    images[2]->ImageURL(Url("/img/a.png"));
    // There is no Settle before this check, so the texture has to come from the lookup during the
    // call itself.
    EXPECT_EQ(images[2]->rawImage->texture, Cached(Url("/img/a.png")));
}

TEST_F(PortalServerLoadImageTest, OfflineArtworkOfTheDeviceClassShowsUntilTheAddressArrives) {
    const auto tall = std::make_shared<engine::Texture>(kestro::test::Picture(2, 2, 1));
    const auto wide = std::make_shared<engine::Texture>(kestro::test::Picture(2, 2, 2));
    // Both pictures are assigned before the widgets wake, so the empty texture checked below is
    // due to offlineMode and not to missing artwork.
    LaunchPortal(2, [&](Portal::ServerLoadImage& widget) {
        widget.iphone67 = tall;
        widget.ipad = wide;
    });
    EXPECT_EQ(images[0]->rawImage->texture, nullptr) << "offlineMode false shows nothing";

    images[1]->offlineMode = true;
    images[1]->SetOfflineAssets();
    // The screen size is still the one from launch here, and it selects the iphone67 picture.
    EXPECT_EQ(images[1]->rawImage->texture, tall);
    world->app().SetScreenSize(1536, 2048);
    // Called again after the resize to choose anew: 1536x2048 now selects the ipad picture.
    images[1]->SetOfflineAssets();
    EXPECT_EQ(images[1]->rawImage->texture, wide);

    images[1]->SetAssetUrl(Url("/img/a.png"));
    Settle();
    EXPECT_EQ(images[1]->rawImage->texture, Cached(Url("/img/a.png")));
}

TEST_F(PortalServerLoadImageTest, AThreeDimensionalWidgetSetsItsOwnMaterialInstance) {
    auto shared = std::make_shared<engine::Material>();
    Portal::ServerLoadImage* door = nullptr;
    Launch([&](engine::Scene& s) {
        s.CreateGameObject("Config").AttachComponent<Portal::Config>();
        s.CreateGameObject("ImageDownloader").AttachComponent<Portal::ImageDownloader>();
        auto& go = s.CreateGameObject("Door");
        // This object has a mesh renderer and no raw image, so the texture can only be shown
        // through a material.
        go.AttachComponent<engine::MeshRenderer>().materials = {shared};
        door = &go.AttachComponent<Portal::ServerLoadImage>();
        door->offlineMode = false;
    });
    world->Tick();
    door->SetAsserUrl3D(Url("/img/a.png"), "_MainTex");
    // Checked before Settle: the call itself switches the widget to 3D, without waiting for the
    // download.
    EXPECT_TRUE(door->is3D);
    Settle();
    const auto material = door->FindComponent<engine::MeshRenderer>()->material();
    ASSERT_NE(Cached(Url("/img/a.png")), nullptr);
    EXPECT_EQ(material->GetTexture("_MainTex"), Cached(Url("/img/a.png")));
    // The renderer must end up with a material object of its own. Writing the texture into the
    // shared one would change other objects that use it.
    EXPECT_NE(material, shared);
    EXPECT_EQ(shared->GetTexture("_MainTex"), nullptr) << "objects sharing the material keep theirs";
}

// The constructor stores the configuration address and serves the document before a scene exists,
// so the configuration can be fetched as soon as LaunchHunt creates it.
class GamedayServerLoadImageTest : public LaunchTest {
protected:
    GamedayServerLoadImageTest() {
        engine::Settings::Current().Set(engine::setting::kProgramConfigUrl, Url("/config.json"));
        server.ServeText("/config.json", R"({"global":{"useCache":true,"crc":"c1"}})");
        server.ServeBytes("/img/a.png", PngBytes(8, 4, 10), "image/png");
    }

    void LaunchHunt() {
        Launch([&](engine::Scene& s) {
            s.CreateGameObject("Config").AttachComponent<GamedayProgram::Config>();
            s.CreateGameObject("ImageDownloader").AttachComponent<GamedayProgram::ImageDownloader>();
            host = &s.CreateGameObject("Host").AttachComponent<RoutineHost>();
            auto& go = s.CreateGameObject("Widget");
            go.AttachComponent<engine::RawImage>();
            fitter = &go.AttachComponent<engine::AspectKeeper>();
            widget = &go.AttachComponent<GamedayProgram::ServerLoadImage>();
        });
        // Waits until the configuration has been applied, so the tests start with a configured
        // downloader. ASSERT_TRUE returns from the enclosing function, which is why this helper
        // returns void.
        ASSERT_TRUE(TickUntil([&] { return log().Contains("Setting Config model"); }));
    }

    // Runs the downloader's coroutine on the host object, without going through the widget. It
    // needs LaunchHunt first, for both host and the downloader's Instance.
    void Announce(const std::string& url) {
        host->StartRoutine(GamedayProgram::ImageDownloader::Instance->GetTexture2DFromURL(url, false));
    }

    RoutineHost* host = nullptr;
    engine::AspectKeeper* fitter = nullptr;
    GamedayProgram::ServerLoadImage* widget = nullptr;
};

TEST_F(GamedayServerLoadImageTest, EverySetAssetUrlAttachesTheHandlerOnceMore) {
    LaunchHunt();
    for (int i = 0; i < 3; ++i) widget->SetAssetUrl(Url("/img/a.png"), false);
    Settle();
    const auto& texture = GamedayProgram::ImageDownloader::UltimateHeadshotLookup.at(Url("/img/a.png"));
    EXPECT_EQ(widget->rawImage->texture, texture);
    EXPECT_EQ(fitter->aspectMode, engine::AspectRule::WidthControlsHeight);
    // The served picture is 8 wide and 4 high, so the ratio is 8 / 4 = 2.
    EXPECT_FLOAT_EQ(fitter->aspectRatio, 2.0f);

    // Drops the size lines logged by the first downloads, so that the counts below belong to the
    // single announcement alone.
    log().Clear();
    Announce(Url("/img/a.png"));
    // One announcement gives four lines: three match the three SetAssetUrl calls, and one does not
    // depend on them.
    EXPECT_EQ(log().Count("Texture Width: 8"), 4);
    EXPECT_EQ(log().Count("Texture Height: 4"), 4);
    EXPECT_EQ(widget->rawImage->texture, texture);
}

TEST_F(GamedayServerLoadImageTest, ScreenSetAddressesUsePngFilesOfTheDeviceClass) {
    LaunchHunt();
    GamedayProgram::MultipleScreenAssets assets;
    assets.parentUrl = Url("/art/");
    // A file name given in the set must have no effect: the address is still parentUrl plus
    // iphone67.png.
    assets.iphone67 = "ignored.jpg";
    widget->SetAssetUrl(assets, false);
    EXPECT_EQ(widget->ImageURL, Url("/art/iphone67.png"));
    // The log line is expected before any frame has run, so the download is started by SetAssetUrl
    // itself.
    EXPECT_TRUE(log().Contains("Downloading: " + Url("/art/iphone67.png")));
    Settle();
    EXPECT_EQ(server.CountRequests("/art/iphone67.png"), 1);
}

}  // namespace

}  // namespace kestro::test
