/*
 * Serves zip packages from a test server and follows them through download, reading and display.
 * The manager fetches a package and publishes it, the downloader counts it, and a widget takes
 * textures from it by name. Loaded packages are kept in a list shared by the whole process, so the
 * fixture empties it before and after each test. The cases cover repeated and overlapping
 * downloads, failed ones, limits on content, and the names that the widget asks for.
 */
#include "kestro/images/gameday_asset_bundle_manager.h"

#include <zip.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "kestro/images/asset_package.h"
#include "kestro/images/gameday_image_downloader.h"
#include "kestro/images/gameday_server_load_image.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/storage/files.h"

namespace kestro::test {

namespace {

using kestro::test::LaunchTest;
using kestro::test::PngBytes;

using Entries = std::map<std::string, std::vector<unsigned char>>;

// Builds the archive as a real file, since libzip writes to a path, and returns its bytes. The
// file goes away with the temporary directory at the end, after the bytes have been read.
std::vector<unsigned char> ZipPackage(const Entries& entries) {
    kestro::test::TempDir dir;
    const auto path = dir.path() / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument of 0 leaves the buffer with the caller, and libzip reads it when the
        // archive is closed. The entries must therefore stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << name;
    }
    // Closing is what writes the archive to disk, so it has to come before the read below.
    EXPECT_EQ(zip_close(archive), 0);
    return *platform::ReadFileBytes(path);
}

class AssetPackageTest : public LaunchTest {
protected:
    AssetPackageTest() {
        // A package left loaded by an earlier test would be found as already loaded here, since
        // every test serves the same content.
        AssetPackage::UnloadAll(true);
        // The address and its answer are set before the launch, so they are in place when the
        // configuration component is created.
        engine::Settings::Current().Set(engine::setting::kProgramConfigUrl, Url("/config.json"));
        server.ServeText("/config.json", R"({"global":{"useCache":true,"crc":"c1"}})");
        package = ZipPackage({{"ui/iphone67.png", PngBytes(6, 3, 50)},
                              {"ui/logo.jpg", kestro::test::JpegBytes(8, 8, 90)},
                              {"notes.txt", {'h', 'i'}}});
        server.ServeBytes("/bundle.zip", package, "application/zip");
        Launch([&](engine::Scene& s) {
            s.CreateGameObject("Config").AttachComponent<GamedayProgram::Config>();
            downloader = &s.CreateGameObject("ImageDownloader").AttachComponent<GamedayProgram::ImageDownloader>();
            manager = &s.CreateGameObject("AssetBundles").AttachComponent<GamedayAssetBundleManager>();
            manager->AssetBundleUrl = Url("/bundle.zip");
            auto& go = s.CreateGameObject("Widget");
            go.AttachComponent<engine::RawImage>();
            widget = &go.AttachComponent<GamedayProgram::ServerLoadImage>();
        });
        // Counts completions, so a test can tell a download that completed twice from one that
        // completed once.
        manager->AssetbundleDownloadComplete.Add([this] { ++completions; });
        world->Tick();
    }
    ~AssetPackageTest() override { AssetPackage::UnloadAll(true); }

    std::vector<unsigned char> package;
    GamedayProgram::ImageDownloader* downloader = nullptr;
    GamedayAssetBundleManager* manager = nullptr;
    GamedayProgram::ServerLoadImage* widget = nullptr;
    int completions = 0;
};

TEST_F(AssetPackageTest, APackageDownloadedTwiceCountsTwiceAndTheFirstIsUnloaded) {
    manager->StartAssetBundleDownload();
    Settle();
    ASSERT_EQ(completions, 1);
    // Keeps hold of the first package after the manager moves on to the next, so its state can
    // still be read.
    const auto first = manager->GameDayAssetBundle;
    ASSERT_NE(first, nullptr);
    const auto logo = first->LoadTexture("ui/logo.jpg");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->width(), 8);
    // The entry exists in the package but holds text, so null here is about its kind and not about
    // a missing name.
    EXPECT_EQ(first->LoadTexture("notes.txt"), nullptr) << "only pictures load as textures";
    EXPECT_EQ(downloader->ImageDownloaded, 1);

    manager->StartAssetBundleDownload();
    // Checked before Settle: starting the second download unloads the first package at once,
    // without waiting for the new one to arrive.
    EXPECT_FALSE(first->isLoaded());
    EXPECT_EQ(logo->width(), 0) << "what was taken from an unloaded package goes with it";
    Settle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    EXPECT_NE(manager->GameDayAssetBundle, first);
    EXPECT_TRUE(manager->GameDayAssetBundle->isLoaded());
    // The second download goes back to the server and does not reuse the bytes of the first.
    EXPECT_EQ(server.CountRequests("/bundle.zip"), 2);
}

TEST_F(AssetPackageTest, AnAlreadyLoadedPackageIsLoggedAndStillCompletes) {
    manager->StartAssetBundleDownload();
    // Started before the first has settled, so there is no loaded package to unload yet and both
    // downloads arrive with the same content. The later one meets the earlier one already loaded.
    manager->StartAssetBundleDownload();
    Settle();
    EXPECT_TRUE(
        log().ContainsPrefix("The asset package cannot be loaded because another package with the same "
                             "content is already loaded"));
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    ASSERT_NE(manager->GameDayAssetBundle, nullptr);
    EXPECT_TRUE(manager->GameDayAssetBundle->isLoaded());
    // Two completions, yet one package in the list: the duplicate was not loaded a second time.
    EXPECT_EQ(AssetPackage::LoadedPackages().size(), 1u);
}

TEST_F(AssetPackageTest, AFailedDownloadChangesNothing) {
    // Answers with status 200, so the download itself succeeds and the failure has to come from
    // reading the content as a zip.
    server.ServeText("/not-a-zip", "<html></html>", 200, "text/html");
    const struct {
        const char* path;
        const char* logged;
    } failures[] = {{"/missing.zip", "404 Not Found"}, {"/not-a-zip", "The asset package cannot be read: "}};
    for (const auto& failure : failures) {
        // Both ways to fail run on the same manager, and the checks after the loop show that
        // neither left a package or a count behind.
        manager->AssetBundleUrl = Url(failure.path);
        manager->StartAssetBundleDownload();
        Settle();
        EXPECT_TRUE(log().ContainsPrefix(failure.logged)) << failure.path;
    }
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(manager->GameDayAssetBundle, nullptr);
    EXPECT_EQ(downloader->ImageDownloaded, 0);
}

TEST_F(AssetPackageTest, APackageOverItsLimitsIsRefusedWithALogLine) {
    // Three entries, one of them a megabyte of zeros that deflates to about a kilobyte.
    server.ServeBytes("/bomb.zip",
                      ZipPackage({{"a.png", PngBytes(2, 2, 1)},
                                  {"b.png", PngBytes(2, 2, 2)},
                                  {"zeros.bin", std::vector<unsigned char>(1 << 20, 0)}}),
                      "application/zip");
    // Each row sets one limit just for its own case: three entries against 2, and 1048576 bytes of
    // zeros against 100000. The second limit concerns the inflated size, as the compressed package
    // is far smaller than that.
    const struct {
        const char* setting;
        const char* value;
        const char* logged;
    } cases[] = {
        {engine::setting::kPackageMaxEntries, "2",
         "The asset package cannot be read: it has 3 entries, more than the 2 that the setting package_max_entries "
         "allows"},
        {engine::setting::kPackageMaxBytes, "100000",
         "The asset package cannot be read: it inflates to more than the 100000 bytes that the setting "
         "package_max_bytes allows"},
    };
    manager->AssetBundleUrl = Url("/bomb.zip");
    for (const auto& c : cases) {
        engine::Settings::Current().Set(c.setting, c.value);
        manager->StartAssetBundleDownload();
        Settle();
        EXPECT_TRUE(log().Contains(c.logged)) << c.setting;
        // Raises the limit out of the way again, so that the next case fails by its own setting
        // and the last download can succeed.
        engine::Settings::Current().Set(c.setting, "1000000000");
    }
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(AssetPackage::LoadedPackages().empty());

    // The same address now loads, which shows that the refusals came from the limits and left
    // nothing behind that blocks a later try.
    manager->StartAssetBundleDownload();
    Settle();
    EXPECT_EQ(completions, 1) << "within its limits the same package loads";
}

TEST_F(AssetPackageTest, TheHuntWidgetShowsPackageTexturesByName) {
    manager->StartAssetBundleDownload();
    Settle();
    const auto bundle = manager->GameDayAssetBundle;
    ASSERT_NE(bundle, nullptr);

    // With true the text is a folder, and the widget completes it with the device class and an
    // extension: "ui/" becomes "ui/iphone67.png". The width of 6 proves that this picture was
    // shown, as the logo is 8 wide.
    widget->SetAssetUrl(bundle, "ui/", true);
    EXPECT_EQ(widget->ImageURL, "ui/iphone67.png");
    ASSERT_NE(widget->rawImage->texture, nullptr);
    EXPECT_EQ(widget->rawImage->texture->width(), 6);

    // With false the text is the full name of the entry and is used unchanged.
    widget->SetAssetUrl(bundle, "ui/logo.jpg", false);
    EXPECT_EQ(widget->ImageURL, "ui/logo.jpg");
    // Asking the package again for the same name gives a texture equal to the one on show.
    EXPECT_EQ(widget->rawImage->texture, bundle->LoadTexture("ui/logo.jpg"));
    EXPECT_EQ(server.Requests().size(), 2u) << "the configuration and the package, nothing else";
}

}  // namespace

}  // namespace kestro::test
