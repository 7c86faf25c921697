/*
 * Drives the portal's image downloader through successive launches that share a data directory and
 * a fixture server. A launch builds the scene, then announces a configuration document whose
 * checksum and cache flag decide whether the stored images may be used; Get starts a download and
 * Settle waits for transfers and background jobs to end. The tests follow an address from memory
 * to disk to server, and compare the announcements, the counters, the log, the files and the
 * number of requests. Pictures in memory go with each launch, while files and request counts stay
 * until a test clears them.
 */
#include "kestro/images/portal_image_downloader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "kestro/images/image_store.h"
#include "kestro/images/texture_budget.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/storage/files.h"
#include "kestro/portal/document/config.h"

namespace kestro::test {

namespace {

using kestro::test::LaunchTest;
using kestro::test::PngBytes;
using kestro::test::RoutineHost;
using Portal::ImageDownloader;

// What the downloader announced.
struct Announcements {
    // Addresses in the order they were announced, repeats included.
    std::vector<std::string> done;
    int all = 0;
};

class PortalImageDownloaderTest : public LaunchTest {
protected:
    PortalImageDownloaderTest() {
        // The three pictures differ in size, which later tests rely on: at four bytes a pixel they
        // take 128, 1024 and 16 bytes. The third has an upper-case extension.
        server.ServeBytes("/img/a.png", PngBytes(8, 4, 10), "image/png");
        server.ServeBytes("/img/b.jpg", kestro::test::JpegBytes(16, 16, 120), "image/jpeg");
        server.ServeBytes("/img/c.PNG", PngBytes(2, 2, 200), "image/png");
    }

    // A portal scene: the configuration holder, the texture cache and a component to run
    // downloads on; the document is announced the way the scene start-up does.
    void LaunchPortal(bool useCache, const std::string& crc, int totalImages = 0) {
        LaunchPortalScene();
        AnnounceDocument(useCache, crc, totalImages);
    }

    // Kept apart from the announcement so that a test can let frames pass while no document is in.
    void LaunchPortalScene() {
        Launch([&](engine::Scene& s) {
            s.CreateGameObject("Config").AttachComponent<Portal::Config>();
            downloader = &s.CreateGameObject("ImageDownloader").AttachComponent<ImageDownloader>();
            host = &s.CreateGameObject("Host").AttachComponent<RoutineHost>();
        });
        heard = {};
        world->Tick();
    }

    // Adds its listeners on each call, so a second call on the same scene would record every
    // announcement twice. To announce another document in a running scene, change the model and
    // invoke ConfigReady directly.
    void AnnounceDocument(bool useCache, const std::string& crc, int totalImages = 0) {
        downloader->TotalImages = totalImages;
        downloader->ImageDownloadingDone.Add([this](const std::string& url) { heard.done.push_back(url); });
        downloader->AllImagesDownloaded.Add([this] { ++heard.all; });
        Portal::ConfigModel model;
        model.global = Portal::Global{.errorMessage = {}, .crc = crc, .useCache = useCache};
        // The model must be in place before ConfigReady fires, because its handlers run inside
        // Invoke and find the checksum and the cache flag there.
        Portal::Config::Instance->ConfigModel = model;
        Portal::Config::Instance->ConfigReady.Invoke();
    }

    void Get(const std::string& url) { host->StartRoutine(downloader->GetTexture2DFromURL(url, false)); }

    std::filesystem::path Stored(const std::string& url) const { return ImageStore(DataDir()).ImagePath(url); }
    // The placeholder tells a missing checksum file from an empty one.
    std::string StoredCrc() const { return platform::ReadTextFile(DataDir() / "crc").value_or("<none>"); }

    // Both point into the current world, which the next launch destroys. They must be read again
    // after a launch, not kept across it.
    ImageDownloader* downloader = nullptr;
    RoutineHost* host = nullptr;
    Announcements heard;
};

TEST_F(PortalImageDownloaderTest, FirstLaunchStoresEveryImageAndTheSecondLoadsThemFromDisk) {
    const std::vector<std::string> urls{Url("/img/a.png"), Url("/img/b.jpg"), Url("/img/c.PNG")};
    LaunchPortal(true, "c1", 3);
    EXPECT_TRUE(log().Contains("Creating CRC for cache"));
    EXPECT_EQ(StoredCrc(), "c1");
    for (const auto& url : urls) Get(url);
    // The log line joins the address to whether it was already in memory.
    EXPECT_TRUE(log().Contains(urls[0] + "False"));
    ASSERT_TRUE(TickUntil([&] { return heard.all == 1; }));
    Settle();
    EXPECT_EQ(downloader->ImageDownloaded, 3);
    EXPECT_EQ(log().Count("Downloaded All Images"), 1);
    EXPECT_TRUE(log().Contains("Downloading Image" + urls[1]));
    for (const auto& url : urls) {
        EXPECT_TRUE(std::filesystem::is_regular_file(Stored(url))) << url;
        // A downloaded texture clamps at its edges, while the same picture loaded from disk
        // repeats, as the second launch below shows.
        EXPECT_EQ(ImageDownloader::SeverAssets.at(url)->wrapMode, engine::WrapMode::Clamp);
    }
    // The plain layout: "headshots/" + the address, with the scheme's "//" as one level.
    EXPECT_EQ(Stored(urls[0]),
              DataDir() / "headshots" / "https:" / ("127.0.0.1:" + std::to_string(server.port())) / "img" / "a.png");
    EXPECT_EQ(platform::DetectImageFormat(*platform::ReadFileBytes(Stored(urls[1]))), platform::ImageFormat::Jpeg);
    EXPECT_EQ(platform::DetectImageFormat(*platform::ReadFileBytes(Stored(urls[2]))), platform::ImageFormat::Png);
    // A copy, not a reference: the next launch destroys this texture.
    const auto firstPixels = ImageDownloader::SeverAssets.at(urls[0])->pixels();

    // Without this, the check for no requests at the end would see those of the first launch.
    server.ClearRequests();
    LaunchPortal(true, "c1", 3);
    EXPECT_FALSE(log().Contains("Creating CRC for cache"));
    EXPECT_FALSE(log().Contains("Update Cache"));
    EXPECT_TRUE(ImageDownloader::SeverAssets.empty()) << "a new downloader starts with an empty memory map";
    for (const auto& url : urls) {
        Get(url);
        // A disk hit is announced before the starting call returns.
        EXPECT_EQ(heard.done.back(), url);
    }
    EXPECT_EQ(heard.all, 1);
    EXPECT_EQ(downloader->ImageDownloaded, 3);
    EXPECT_TRUE(log().Contains("Loaded from disk: " + urls[0]));
    EXPECT_EQ(ImageDownloader::SeverAssets.at(urls[0])->pixels(), firstPixels);
    EXPECT_EQ(ImageDownloader::SeverAssets.at(urls[0])->wrapMode, engine::WrapMode::Repeat);
    Settle();
    EXPECT_TRUE(server.Requests().empty());

    // Once in memory, an address is announced again without being counted.
    Get(urls[0]);
    EXPECT_TRUE(log().Contains(urls[0] + "True"));
    // Three disk hits and this memory hit make four announcements, while the counter stays at
    // three.
    EXPECT_EQ(heard.done.size(), 4u);
    EXPECT_EQ(downloader->ImageDownloaded, 3);
}

TEST_F(PortalImageDownloaderTest, AChangedChecksumEmptiesTheStoreAndImagesAreDownloadedAgain) {
    LaunchPortal(true, "c1");
    Get(Url("/img/a.png"));
    Settle();
    ASSERT_TRUE(std::filesystem::exists(Stored(Url("/img/a.png"))));

    LaunchPortal(true, "c2");
    EXPECT_TRUE(log().Contains("Update Cache"));
    EXPECT_EQ(StoredCrc(), "c2");
    // Checked before the next Get, because storing the new download creates the directory again.
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "headshots"));
    Get(Url("/img/a.png"));
    Settle();
    // The count runs over both launches: one request before the checksum changed and one after.
    EXPECT_EQ(server.CountRequests("/img/a.png"), 2);
    EXPECT_TRUE(std::filesystem::exists(Stored(Url("/img/a.png"))));
}

TEST_F(PortalImageDownloaderTest, WithoutCacheEveryLaunchDownloadsAndTheChecksumStays) {
    LaunchPortal(true, "c1");
    Get(Url("/img/a.png"));
    Settle();
    std::filesystem::create_directories(DataDir() / "popashot");
    for (int launch = 0; launch < 2; ++launch) {
        LaunchPortal(false, "other");
        // On the first pass this removes what the cached launch stored. On the second it shows
        // that the download of an uncached launch does not survive into the next one.
        EXPECT_FALSE(std::filesystem::exists(DataDir() / "headshots"));
        Get(Url("/img/a.png"));
        Settle();
    }
    // One request from the cached launch and one from each of the two passes.
    EXPECT_EQ(server.CountRequests("/img/a.png"), 3);
    // An uncached launch must not record its own checksum, so "other" never replaces "c1".
    EXPECT_EQ(StoredCrc(), "c1");
    EXPECT_TRUE(std::filesystem::exists(DataDir() / "popashot")) << "only the hunt's check removes it";
}

TEST_F(PortalImageDownloaderTest, TheSameAddressTwiceInOneFrameIsRequestedTwiceAndCountedOnce) {
    LaunchPortal(true, "c1");
    Get(Url("/img/a.png"));
    // No frame has passed, so the first response is not in and the memory map has no entry yet.
    // Both calls therefore go to the server.
    Get(Url("/img/a.png"));
    Settle();
    EXPECT_EQ(server.CountRequests("/img/a.png"), 2);
    EXPECT_EQ(heard.done, (std::vector<std::string>{Url("/img/a.png"), Url("/img/a.png")}));
    // Both responses are announced, but the counter goes by address and rises only for the first.
    EXPECT_EQ(downloader->ImageDownloaded, 1);
    EXPECT_EQ(ImageDownloader::SeverAssets.size(), 1u);
    EXPECT_EQ(log().Count("Downloading Image" + Url("/img/a.png")), 2);
}

TEST_F(PortalImageDownloaderTest, AddressesThatDifferInLetterCaseAreTwoImages) {
    server.ServeBytes("/img/A.png", PngBytes(3, 3, 90), "image/png");
    LaunchPortal(true, "c1");
    Get(Url("/img/a.png"));
    Get(Url("/img/A.png"));
    Settle();
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    ASSERT_EQ(ImageDownloader::SeverAssets.size(), 2u);
    // The widths 3 and 8 prove that each address kept its own picture and neither overwrote the
    // other.
    EXPECT_EQ(ImageDownloader::SeverAssets.at(Url("/img/A.png"))->width(), 3);
    EXPECT_EQ(ImageDownloader::SeverAssets.at(Url("/img/a.png"))->width(), 8);
    EXPECT_NE(Stored(Url("/img/a.png")), Stored(Url("/img/A.png")));
}

// An address whose extension names no stored format is counted like any other; its file is
// named by the picture's own format.
TEST_F(PortalImageDownloaderTest, APictureIsCountedAndStoredWhateverItsAddressLooksLike) {
    server.ServeBytes("/img/d.webp", PngBytes(4, 4, 5), "image/webp");
    server.ServeBytes("/img/photo", JpegBytes(6, 4, 90), "image/jpeg");
    LaunchPortal(true, "c1", 2);
    Get(Url("/img/d.webp"));
    Get(Url("/img/photo"));
    Settle();
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    EXPECT_EQ(heard.all, 1);
    EXPECT_TRUE(ImageDownloader::SeverAssets.contains(Url("/img/d.webp")));
    // The suffix comes from the bytes received, which are PNG here, not from the address or the
    // content type.
    EXPECT_TRUE(std::filesystem::is_regular_file(Stored(Url("/img/d.webp")).string() + ".png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Stored(Url("/img/photo")).string() + ".jpg"));

    // The next launch takes both from the disk, by the same names.
    LaunchPortal(true, "c1", 2);
    Get(Url("/img/d.webp"));
    Get(Url("/img/photo"));
    Settle();
    // The requests were not cleared, so 1 means that the first launch asked and the second did
    // not.
    EXPECT_EQ(server.CountRequests("/img/d.webp"), 1);
    EXPECT_EQ(server.CountRequests("/img/photo"), 1);
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    EXPECT_EQ(ImageDownloader::SeverAssets.at(Url("/img/photo"))->width(), 6);
}

TEST_F(PortalImageDownloaderTest, AFailedRequestIsLoggedWithItsAddressAndStillEndsTheWait) {
    // Status 200 makes the transfer itself succeed, so the failure can come only from decoding.
    server.ServeText("/img/broken.png", "<html>oops</html>", 200, "text/html");
    LaunchPortal(true, "c1", 1);
    Get(Url("/img/missing.png"));
    Settle();
    EXPECT_TRUE(log().Contains("404 Not Found- " + Url("/img/missing.png")));
    // One image is expected, yet the 404 alone leaves the wait open. The undecodable body below is
    // what closes it.
    EXPECT_EQ(heard.all, 0);

    // A body that is no picture is a failure that still counts: the wait for all ends.
    Get(Url("/img/broken.png"));
    Settle();
    EXPECT_TRUE(log().ContainsPrefix("The response is not a picture: ")) << "a body that is no picture is a failure";
    EXPECT_TRUE(heard.done.empty());
    EXPECT_FALSE(std::filesystem::exists(Stored(Url("/img/broken.png"))));
    EXPECT_EQ(heard.all, 1);
    // Ending the wait and counting a picture are separate: the wait is over with nothing
    // downloaded.
    EXPECT_EQ(downloader->ImageDownloaded, 0);
}

TEST_F(PortalImageDownloaderTest, AnEmptyAddressIsAnnouncedAFrameLaterWithoutARequest) {
    LaunchPortal(true, "c1");
    Get("");
    // Nothing is announced inside the starting call, unlike a disk hit; it takes the one tick
    // below.
    EXPECT_TRUE(heard.done.empty());
    world->Tick();
    EXPECT_EQ(heard.done, std::vector<std::string>{""});
    EXPECT_TRUE(log().Contains("False"));
    Settle();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(downloader->ImageDownloaded, 0);
}

TEST_F(PortalImageDownloaderTest, AStoredFileThatDoesNotDecodeIsFetchedAgain) {
    LaunchPortal(true, "c1");
    Get(Url("/img/a.png"));
    Settle();
    const auto path = Stored(Url("/img/a.png"));
    const auto whole = *platform::ReadFileBytes(path);
    // What a crash in the middle of a plain write would have left behind.
    ASSERT_TRUE(
        platform::WriteFileAtomic(path, std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)));

    LaunchPortal(true, "c1", 1);
    Get(Url("/img/a.png"));
    // A disk hit would have been announced by now, before any tick, so silence means that the
    // damaged file was rejected.
    EXPECT_TRUE(heard.done.empty()) << "a cut-off file is never loaded as the image";
    Settle();
    EXPECT_EQ(server.CountRequests("/img/a.png"), 2);
    EXPECT_EQ(heard.done, std::vector<std::string>{Url("/img/a.png")});
    EXPECT_EQ(heard.all, 1);
    // Without the replacement, every later launch would meet the same broken file and download
    // again.
    EXPECT_NE(backends::graphics::LoadImageFile(path), nullptr) << "the fresh download replaced it";
}

TEST_F(PortalImageDownloaderTest, ReadAheadDiskHitsAnswerAtOnceAndNeverOutliveTheStore) {
    const std::string a = Url("/img/a.png"), b = Url("/img/b.jpg");
    LaunchPortal(true, "c1");
    Get(a);
    Get(b);
    Settle();
    const auto whole = *platform::ReadFileBytes(Stored(b));
    // Half of the file is enough for it to exist and be found, but not to decode.
    ASSERT_TRUE(platform::WriteFileAtomic(Stored(b),
                                          std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)));

    LaunchPortal(true, "c1", 2);
    // The list repeats one address and names one with no file; neither may disturb the hits that
    // follow.
    downloader->ReadAheadFromDisk({a, b, a, Url("/img/never-stored.png")});
    Get(a);
    EXPECT_EQ(heard.done, std::vector<std::string>{a}) << "a disk hit is still announced before the call returns";
    EXPECT_TRUE(log().Contains("Loaded from disk: " + a));
    Get(b);
    EXPECT_EQ(heard.done.size(), 1u) << "a cut-off file read ahead is never loaded as the image";
    EXPECT_TRUE(log().ContainsPrefix("Stored image of " + b + " is unreadable"));
    Settle();
    EXPECT_EQ(server.CountRequests("/img/a.png"), 1);
    // The damaged copy costs a second request, while the other picture is still at the one from
    // the first launch.
    EXPECT_EQ(server.CountRequests("/img/b.jpg"), 2);
    EXPECT_EQ(heard.all, 1);

    // A new checksum empties the store: what was read ahead of it is not shown.
    LaunchPortal(true, "c1");
    downloader->ReadAheadFromDisk({a});
    // Taken before the checksum changes, so that the comparison below sees only hits made
    // afterwards.
    const int diskHits = log().Count("Loaded from disk: " + a);
    // Changes the document of the running scene, so the pictures read ahead are already held when
    // their store becomes out of date.
    Portal::Config::Instance->ConfigModel->global->crc = "c2";
    Portal::Config::Instance->ConfigReady.Invoke();
    Get(a);
    EXPECT_EQ(log().Count("Loaded from disk: " + a), diskHits);
    Settle();
    // The first launch made one request and the new checksum forces the second.
    EXPECT_EQ(server.CountRequests("/img/a.png"), 2);
}

TEST_F(PortalImageDownloaderTest, StoredPicturesAreDecodedBeforeTheDocumentArrivesAndKeptOnlyUnderTheirChecksum) {
    const std::string a = Url("/img/a.png");
    LaunchPortal(true, "c1");
    Get(a);
    Settle();
    const auto firstPixels = ImageDownloader::SeverAssets.at(a)->pixels();

    for (const char* crc : {"c1", "c2"}) {
        SCOPED_TRACE(std::string("the document's checksum: ") + crc);
        // Puts the first picture back, since the previous pass ended with other contents or with a
        // file downloaded anew.
        ASSERT_TRUE(platform::WriteFileAtomic(Stored(a), PngBytes(8, 4, 10)));
        server.ClearRequests();
        LaunchPortalScene();
        Settle();  // the store is listed while no document is in
        Settle();  // and its pictures decoded
        // Swaps the file after it was decoded for one of the same size but another shade. If the
        // pixels shown later are still the old ones, they came from the copy decoded ahead and not
        // from a fresh read.
        ASSERT_TRUE(platform::WriteFileAtomic(Stored(a), PngBytes(8, 4, 99)));
        AnnounceDocument(true, crc, 1);
        Get(a);
        Settle();
        if (std::string(crc) == "c1") {
            EXPECT_TRUE(log().Contains("Loaded from disk: " + a));
            // A read made only after the document arrived would give shade 99 and fail here.
            EXPECT_EQ(ImageDownloader::SeverAssets.at(a)->pixels(), firstPixels) << "the copy decoded ahead";
            EXPECT_EQ(server.CountRequests("/img/a.png"), 0);
        } else {
            EXPECT_FALSE(log().Contains("Loaded from disk: " + a)) << "nothing read ahead of a new checksum";
            // The checksum on disk is still "c1", so "c2" discards both the store and the decoded
            // copy, and the picture has to be requested.
            EXPECT_EQ(server.CountRequests("/img/a.png"), 1);
        }
        EXPECT_EQ(heard.all, 1);
    }
}

TEST_F(PortalImageDownloaderTest, AQueryOrFragmentDoesNotHideTheExtension) {
    // The last address ends in "x.webp" inside its query, which must not be taken for the
    // extension; the path says PNG.
    const std::vector<std::string> urls{Url("/img/a.png?v=2"), Url("/img/b.jpg#top"), Url("/img/c.PNG?name=x.webp")};
    LaunchPortal(true, "c1", 3);
    for (const auto& url : urls) Get(url);
    Settle();
    EXPECT_EQ(heard.all, 1) << "every picture counted, so loading ends";
    EXPECT_EQ(downloader->ImageDownloaded, 3);
    EXPECT_EQ(platform::DetectImageFormat(*platform::ReadFileBytes(Stored(urls[0]))), platform::ImageFormat::Png);
    EXPECT_EQ(platform::DetectImageFormat(*platform::ReadFileBytes(Stored(urls[1]))), platform::ImageFormat::Jpeg);
    EXPECT_EQ(platform::DetectImageFormat(*platform::ReadFileBytes(Stored(urls[2]))), platform::ImageFormat::Png);
}

TEST_F(PortalImageDownloaderTest, TheDiskCopyIsTheBodyAsReceivedWhenItIsTheNamedFormat) {
    const auto jpeg = kestro::test::JpegBytes(32, 16, 77);
    server.ServeBytes("/img/photo.jpg", jpeg, "image/jpeg");
    // A PNG body under a JPEG name, for the case where the bytes and the extension disagree.
    server.ServeBytes("/img/png-named.jpg", PngBytes(8, 8, 30), "image/png");
    LaunchPortal(true, "c1");
    Get(Url("/img/photo.jpg"));
    Get(Url("/img/png-named.jpg"));
    Settle();
    // Equality byte for byte rules out decoding and encoding again, which would change a JPEG.
    EXPECT_EQ(*platform::ReadFileBytes(Stored(Url("/img/photo.jpg"))), jpeg) << "no second encoding";
    EXPECT_EQ(platform::DetectImageFormat(*platform::ReadFileBytes(Stored(Url("/img/png-named.jpg")))),
              platform::ImageFormat::Jpeg)
        << "a body of another format is stored in the format the name gives";
}

TEST_F(PortalImageDownloaderTest, APictureWhoseDiskCopyFailsIsStillShownAndCounted) {
    const std::string url = Url("/img/" + kestro::test::TooLongForAFileName(".png"));
    server.ServeBytes("/img/" + kestro::test::TooLongForAFileName(".png"), PngBytes(4, 4, 9), "image/png");
    LaunchPortal(true, "c1", 1);
    Get(url);
    Settle();
    EXPECT_EQ(heard.done, std::vector<std::string>{url});
    EXPECT_EQ(downloader->ImageDownloaded, 1);
    // With one image expected, a failed write that did not count would leave loading waiting
    // forever.
    EXPECT_EQ(heard.all, 1);
    EXPECT_TRUE(log().ContainsPrefix("Not stored, so downloaded again next launch: "));
}

TEST_F(PortalImageDownloaderTest, AStoreThatCannotBeEmptiedIsLoggedAndNotUsedInThatLaunch) {
    LaunchPortal(true, "c1");
    Get(Url("/img/a.png"));
    Settle();
    const auto stuck = Stored(Url("/img/a.png"));
    // Removing an immutable file fails, which is how the test makes emptying the store fail. Where
    // the flag is not supported there is nothing to check, so the test is skipped.
    if (!kestro::test::MakeImmutable(stuck, true)) GTEST_SKIP() << "this file system cannot make a file immutable";

    LaunchPortal(true, "c2", 1);
    EXPECT_TRUE(log().Contains("The image store in " + (DataDir() / "headshots").string() +
                               " could not be emptied; its images are not used in this launch"));
    Get(Url("/img/a.png"));
    // The old file is still there under the same name, so only the refusal to use the store in
    // this launch keeps it from being announced at once.
    EXPECT_TRUE(heard.done.empty()) << "the image of the old checksum was used";
    Settle();
    EXPECT_EQ(server.CountRequests("/img/a.png"), 2);
    EXPECT_EQ(heard.all, 1);
    // The new checksum is recorded only once the store is empty. Writing "c2" now would make the
    // next launch accept the old images as current.
    EXPECT_EQ(StoredCrc(), "c1") << "the store still holds images of the old checksum";

    // Must be lifted before the launch below, which has to delete the file.
    ASSERT_TRUE(kestro::test::MakeImmutable(stuck, false));
    LaunchPortal(true, "c2");
    EXPECT_FALSE(std::filesystem::exists(stuck)) << "the next launch empties it";
    EXPECT_EQ(StoredCrc(), "c2");
}

TEST_F(PortalImageDownloaderTest, APictureOverTheSideLimitIsRefusedAndLogged) {
    // The picture is 17 wide and 2 high, so one side a single pixel over the limit is enough for
    // refusal. The base fixture clears the setting when the test ends.
    engine::Settings::Current().Set(engine::setting::kImageMaxSide, "16");
    server.ServeBytes("/img/big.png", PngBytes(17, 2, 9), "image/png");
    LaunchPortal(true, "c1", 1);
    Get(Url("/img/big.png"));
    Settle();
    EXPECT_TRUE(heard.done.empty());
    EXPECT_TRUE(
        log().Contains("The response is not a picture: the picture declares 17x2 pixels, more than the 16x16 "
                       "that the setting image_max_side allows; it is not decoded- " +
                       Url("/img/big.png")));
    // A refused picture leaves no file, so the next launch cannot find it on disk and skip the
    // check.
    EXPECT_FALSE(std::filesystem::exists(Stored(Url("/img/big.png"))));
}

TEST_F(PortalImageDownloaderTest, AHostileAddressStaysInsideTheImageDirectory) {
    server.ServeBytes("/escape.png", PngBytes(2, 2, 1), "image/png");
    const std::vector<std::string> urls{Url("/img/../../../../escape.png"), Url("/a/./b/../../../escape.png")};
    LaunchPortal(true, "c1");
    for (const auto& url : urls) Get(url);
    Settle();
    // Both pictures must have arrived; otherwise the search below would find no files and prove
    // nothing.
    ASSERT_EQ(downloader->ImageDownloaded, 2);
    // The closing slash keeps a sibling directory whose name merely begins with "headshots" from
    // passing the prefix test.
    const auto images = std::filesystem::weakly_canonical(DataDir() / "headshots").string() + "/";
    int stored = 0;
    // Searches the whole temporary root, not just the data directory, so that a file written
    // further up is found as well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataRoot.path())) {
        if (entry.path().extension() != ".png") continue;
        ++stored;
        const auto where = std::filesystem::weakly_canonical(entry.path()).string();
        EXPECT_EQ(where.rfind(images, 0), 0u) << where;
    }
    // Two files for two addresses: they did not end up sharing one.
    EXPECT_EQ(stored, 2);
}

}  // namespace

}  // namespace kestro::test

namespace kestro::test {

namespace {

// The scene's pictures share one budget: a picture past what is left of it is neither decoded
// nor stored nor shown, but logged and counted so that loading ends; freeing pictures gives
// their share back.
TEST_F(PortalImageDownloaderTest, PicturesPastTheScenesBudgetAreLeftUndecodedLoggedAndCounted) {
    // The first picture takes 128 bytes and leaves 972, too few for the second's 1024. The third
    // needs 16 and still fits, so a refusal does not close the budget to smaller pictures.
    engine::Settings::Current().Set(engine::setting::kMaxTextureBytes, "1100");
    const std::string a = Url("/img/a.png"), b = Url("/img/b.jpg"), c = Url("/img/c.PNG");
    LaunchPortal(true, "c1", 3);
    for (const auto& url : {a, b, c}) {  // one after another: the budget is taken in this order
        Get(url);
        Settle();
    }
    EXPECT_EQ(heard.all, 1);
    // A picture over the budget is included in this counter, unlike a body that does not decode,
    // which leaves it unchanged.
    EXPECT_EQ(downloader->ImageDownloaded, 3);
    EXPECT_EQ(log().Count("Picture not decoded: " + b +
                          " (16x16 takes 1024 bytes, more than is left of the budget of 1100 bytes for the scene's "
                          "pictures (max_texture_bytes)); counted as failed"),
              1)
        << ::testing::PrintToString(log().Texts());
    EXPECT_EQ(heard.done, (std::vector<std::string>{a, c}));
    EXPECT_FALSE(ImageDownloader::SeverAssets.contains(b));
    EXPECT_FALSE(std::filesystem::exists(Stored(b)));
    // 128 + 16 = 144 bytes; the refused picture holds no share.
    EXPECT_EQ(TextureBudget::Held(), 8u * 4 * 4 + 2 * 2 * 4);

    // The next launch frees the first one's pictures; from disk, c no longer fits beside a.
    engine::Settings::Current().Set(engine::setting::kMaxTextureBytes, "130");
    server.ClearRequests();
    LaunchPortal(true, "c1", 3);
    // The held total is shared by all downloaders, so it is 0 only because ending the last launch
    // gave back its 144 bytes.
    EXPECT_EQ(TextureBudget::Held(), 0u);
    Get(a);
    Get(c);
    EXPECT_EQ(heard.done, (std::vector<std::string>{a}));
    // Both requested addresses are counted, though only one was announced.
    EXPECT_EQ(downloader->ImageDownloaded, 2);
    EXPECT_TRUE(log().Contains("Picture not decoded: " + c +
                               " (2x2 takes 16 bytes, more than is left of the budget of 130 bytes for the scene's "
                               "pictures (max_texture_bytes)); counted as failed"));
    EXPECT_TRUE(std::filesystem::exists(Stored(c))) << "kept for a scene with room for it";
    EXPECT_EQ(TextureBudget::Held(), 8u * 4 * 4);
    Settle();
    // Running out of room must not be treated like an unreadable file, which would be downloaded
    // again.
    EXPECT_EQ(server.CountRequests("/img/c.PNG"), 0) << "a picture over the budget is not fetched again";
}

}  // namespace

}  // namespace kestro::test
