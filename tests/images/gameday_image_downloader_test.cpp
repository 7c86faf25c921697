/*
 * Launches a hunt scene over and over on one data directory and one fixture server, and checks how
 * its downloader stores, announces and counts pictures. LaunchHunt serves the configuration
 * document, builds the scene, subscribes two listeners and ticks until the model is logged; Get
 * then starts a download and Settle runs frames until nothing is outstanding. Each launch resets
 * what was heard, while the files on disk and the server's request counts carry over, so a disk
 * hit and a second download can be told apart.
 */
#include "kestro/images/gameday_image_downloader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "kestro/images/image_store.h"
#include "kestro/net/program_config.h"
#include "kestro/platform/storage/files.h"

namespace kestro::test {

namespace {

using GamedayProgram::ImageDownloader;
using kestro::test::LaunchTest;
using kestro::test::PngBytes;
using kestro::test::RoutineHost;

// The checksum goes between the quotes unescaped, so it must hold no quote or backslash.
std::string ConfigDocument(bool useCache, const std::string& crc) {
    return std::string(R"({"global":{"useCache":)") + (useCache ? "true" : "false") + R"(,"crc":")" + crc +
           R"("},"endpoints":{},"greenScreen":{}})";
}

// Subscribes to ConfigReady before the texture cache does and, like the language manager,
// starts a download from its handler.
class EarlyDownloadStarter : public engine::Component {
public:
    // Assigned after AttachComponent returns, when OnEnable may already have run. That works
    // because the handler captures this and reads url only when ConfigReady fires.
    std::string url;
    void OnEnable() override {
        GamedayProgram::Config::Instance->ConfigReady.Add(
            [this] { StartRoutine(ImageDownloader::Instance->GetTexture2DFromURL(url, false)); });
    }
};

class GamedayImageDownloaderTest : public LaunchTest {
protected:
    GamedayImageDownloaderTest() {
        // Set before any launch, since Config needs the address as soon as it is created, and
        // after the base constructor, which clears all settings.
        engine::Settings::Current().Set(engine::setting::kProgramConfigUrl, Url("/config.json"));
        server.ServeBytes("/img/a.png", PngBytes(8, 8, 10), "image/png");
    }

    // A hunt scene whose configuration holder fetches the served document when created.
    void LaunchHunt(bool useCache, const std::string& crc, const std::string& startedInHandler = "") {
        server.ServeText("/config.json", ConfigDocument(useCache, crc));
        Launch([&](engine::Scene& s) {
            s.CreateGameObject("Config").AttachComponent<GamedayProgram::Config>();
            // Created ahead of the downloader so that its handler is subscribed, and therefore
            // called, first.
            if (!startedInHandler.empty()) {
                s.CreateGameObject("Language").AttachComponent<EarlyDownloadStarter>().url = startedInHandler;
            }
            downloader = &s.CreateGameObject("ImageDownloader").AttachComponent<ImageDownloader>();
            host = &s.CreateGameObject("Host").AttachComponent<RoutineHost>();
        });
        heard.clear();
        all = 0;
        // Every launch makes a new downloader, so the listeners are added again. They go in before
        // the ticks below deliver the document, so a download started from a ConfigReady handler
        // is heard too.
        downloader->ImageDownloadingDone.Add([this](const std::string& url) { heard.push_back(url); });
        downloader->AllImagesDownloaded.Add([this] { ++all; });
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(TickUntil([&] { return log().Contains("Setting Config model"); }));
    }

    void Get(const std::string& url) { host->StartRoutine(downloader->GetTexture2DFromURL(url, false)); }
    std::filesystem::path Stored(const std::string& url) const { return ImageStore(DataDir()).ImagePath(url); }

    ImageDownloader* downloader = nullptr;
    RoutineHost* host = nullptr;
    std::vector<std::string> heard;
    int all = 0;
};

TEST_F(GamedayImageDownloaderTest, WithNoExpectedImagesTheFirstFinishedRequestEndsTheWaitOnceEvenAFailedOne) {
    LaunchHunt(true, "c1");
    EXPECT_TRUE(log().Contains("Creating CRC for cache"));
    Get(Url("/img/missing.png"));
    Settle();
    EXPECT_EQ(all, 1);
    EXPECT_TRUE(log().Contains("404 Not Found")) << "the hunt logs the error text alone";
    EXPECT_FALSE(log().ContainsPrefix("404 Not Found- "));
    Get(Url("/img/a.png"));
    Settle();
    // The failed request has already ended the wait, so the later success raises ImageDownloaded
    // to 1 but announces nothing more for the whole set.
    EXPECT_EQ(all, 1);
    EXPECT_EQ(log().Count("Downloaded All Images"), 1);
    EXPECT_EQ(downloader->ImageDownloaded, 1);
}

TEST_F(GamedayImageDownloaderTest, ADownloadIsOnDiskAndCompressedBeforeItIsAnnounced) {
    LaunchHunt(true, "c1");
    bool storedWhenAnnounced = false;
    std::size_t bytesWhenAnnounced = 0;
    // The state is sampled inside the announcement, because after Settle the file would exist
    // whichever came first.
    downloader->ImageDownloadingDone.Add([&](const std::string& url) {
        storedWhenAnnounced = std::filesystem::exists(Stored(url));
        bytesWhenAnnounced = ImageDownloader::UltimateHeadshotLookup.at(url)->bytesHeld();
    });
    Get(Url("/img/a.png"));
    Settle();
    ASSERT_EQ(heard, std::vector<std::string>{Url("/img/a.png")});
    EXPECT_TRUE(storedWhenAnnounced);
    // Raw pixels take 8 * 8 * 4 = 256 bytes, so the limit is 64 and fails if they are still held.
    // The check above proves that the listener ran and that this is not the initial 0.
    EXPECT_LE(bytesWhenAnnounced, 8 * 8 * 4 / 4) << "only the blocks are held";
    EXPECT_EQ(*platform::ReadFileBytes(Stored(Url("/img/a.png"))), PngBytes(8, 8, 10)) << "stored as received";
}

TEST_F(GamedayImageDownloaderTest, ADiskHitIsCompressedOnceAWorkerHasMadeItsBlocks) {
    server.ServeBytes("/img/photo.jpg", kestro::test::JpegBytes(64, 32, 99), "image/jpeg");
    LaunchHunt(true, "c1");
    Get(Url("/img/photo.jpg"));
    Settle();
    LaunchHunt(true, "c1");
    Get(Url("/img/photo.jpg"));
    ASSERT_EQ(heard, std::vector<std::string>{Url("/img/photo.jpg")}) << "a disk hit is announced at once";
    // Fetched before Settle: the very object already announced must turn compressed, not a
    // replacement put in the map later.
    const auto texture = ImageDownloader::UltimateHeadshotLookup.at(Url("/img/photo.jpg"));
    Settle();
    EXPECT_TRUE(texture->isCompressed());
    EXPECT_LE(texture->bytesHeld(), 64u * 32u * 4u / 4u);
}

TEST_F(GamedayImageDownloaderTest, AQueryDoesNotHideTheExtensionAndAFailedDiskCopyStillCounts) {
    const std::string longName = "/img/" + kestro::test::TooLongForAFileName(".png");
    server.ServeBytes(longName, PngBytes(4, 4, 9), "image/png");
    LaunchHunt(true, "c1");
    // With two expected, the wait ends only if the picture that could not be stored counts as
    // well.
    downloader->TotalImages = 2;
    Get(Url("/img/a.png?v=2"));
    Get(Url(longName));
    Settle();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    EXPECT_EQ(all, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(Stored(Url("/img/a.png?v=2"))));
    EXPECT_TRUE(log().ContainsPrefix("Not stored, so downloaded again next launch: "));
}

TEST_F(GamedayImageDownloaderTest, AWebpAddressIsShownCountedAndStoredAsItsFormat) {
    server.ServeBytes("/img/d.webp", PngBytes(4, 4, 5), "image/webp");
    LaunchHunt(true, "c1");
    downloader->TotalImages = 1;
    Get(Url("/img/d.webp"));
    Settle();
    EXPECT_EQ(heard, std::vector<std::string>{Url("/img/d.webp")});
    EXPECT_TRUE(ImageDownloader::UltimateHeadshotLookup.contains(Url("/img/d.webp")));
    EXPECT_EQ(downloader->ImageDownloaded, 1);
    EXPECT_EQ(all, 1);
    // The body is PNG despite its address and content type, so ".png" is added to the whole name,
    // giving "d.webp.png".
    EXPECT_TRUE(std::filesystem::is_regular_file(Stored(Url("/img/d.webp")).string() + ".png"));
}

TEST_F(GamedayImageDownloaderTest, AChangedChecksumAlsoRemovesPopashot) {
    LaunchHunt(true, "c1");
    Get(Url("/img/a.png"));
    Settle();
    std::filesystem::create_directories(DataDir() / "popashot");

    LaunchHunt(true, "c2");
    EXPECT_TRUE(log().Contains("Update Cache"));
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "popashot"));
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "headshots"));
    EXPECT_EQ(platform::ReadTextFile(DataDir() / "crc"), "c2");

    std::filesystem::create_directories(DataDir() / "popashot");
    LaunchHunt(false, "c3");
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "popashot"));
    // Without the cache the directory is still removed, but "c3" is not recorded.
    EXPECT_EQ(platform::ReadTextFile(DataDir() / "crc"), "c2");
}

TEST_F(GamedayImageDownloaderTest, TheChecksumRuleRunsBeforeDownloadsStartedInTheSameDispatch) {
    // The first launch leaves a picture on disk under the old checksum.
    LaunchHunt(true, "c1");
    Get(Url("/img/a.png"));
    Settle();
    ASSERT_EQ(server.CountRequests("/img/a.png"), 1);

    // A handler subscribed ahead of the texture cache starts the same download at once.
    LaunchHunt(true, "c2", Url("/img/a.png"));
    Settle();
    EXPECT_FALSE(log().Contains("Loaded from disk: " + Url("/img/a.png"))) << "an image of the old checksum was used";
    // One request from each launch: the stored file was gone before the early handler's download
    // looked for it.
    EXPECT_EQ(server.CountRequests("/img/a.png"), 2);
    EXPECT_EQ(heard, std::vector<std::string>{Url("/img/a.png")});
}

TEST_F(GamedayImageDownloaderTest, AnEmptyAddressIsRequestedLikeAnyOtherAfterTwoFrames) {
    LaunchHunt(true, "c1");
    Get("");
    world->Tick();
    EXPECT_TRUE(log().Contains("False"));
    EXPECT_EQ(all, 0) << "still waiting for the second frame and the request";
    Settle();
    // Unlike the portal's downloader, this one does not announce an empty address.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(all, 1) << "the failed request ends the wait";
}

}  // namespace

}  // namespace kestro::test
