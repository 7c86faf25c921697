#include "kestro/platform/device/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kestro/backends/desktop/directory_gallery.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using engine::Texture;

std::shared_ptr<const Texture> MakeSnapshot() {
    auto snapshot = std::make_shared<Texture>(6, 4);
    // Gives all 96 bytes a pattern, alpha included, wrapping at 256: byte 37 is 259 - 256 = 3. PNG
    // is lossless, so swapped channels, shifted rows or an alpha multiplied into the colours would
    // all show in the exact comparison.
    for (std::size_t i = 0; i < snapshot->pixels().size(); ++i)
        snapshot->pixels()[i] = static_cast<std::uint8_t>(i * 7);
    return snapshot;
}

// The outcomes a test receives, in the order they arrive.
struct Outcomes {
    std::vector<std::string> errors;
    platform::MediaDone Next() {
        // The callback keeps a pointer to this object, so an Outcomes must stay in place until
        // Finish has delivered everything.
        return [this](const std::string& error) { errors.push_back(error); };
    }
};

// Everything under dir, as paths relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        paths.push_back(entry.path().lexically_relative(dir));
    // Directory iteration has no fixed order, so the paths are sorted to be comparable with a
    // written list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

class GalleryTest : public ::testing::Test {
protected:
    kestro::test::TempDir dir_;
    // The root folders are only named here, not created, and both lie under dir_, so one look at
    // dir_ shows whatever either backend wrote. The order of the members matters, as each is built
    // from those above it.
    fs::path galleryRoot_ = dir_.path() / "gallery";
    fs::path shareRoot_ = dir_.path() / "share";
    backends::desktop::DirectoryGallery gallery_{galleryRoot_};
    backends::desktop::DirectoryShareSheet share_{shareRoot_};
};

TEST_F(GalleryTest, SavesAPngIntoTheAlbumOffTheCallersThreadAndRecordsItWhenPolled) {
    const auto snapshot = MakeSnapshot();
    Outcomes outcomes;
    gallery_.SaveImageToGallery(snapshot, "Augmented Reality", "screenshot.png", outcomes.Next());
    gallery_.SaveImageToGallery(snapshot, "Augmented Reality", "screenshot.png", outcomes.Next());
    // Nothing is reported inside the call: the outcome comes with a later poll.
    EXPECT_TRUE(outcomes.errors.empty());
    EXPECT_TRUE(gallery_.saved.empty());
    gallery_.Finish();

    const fs::path file = galleryRoot_ / "Augmented Reality" / "screenshot.png";
    const auto bytes = platform::ReadFileBytes(file);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(platform::DetectImageFormat(*bytes), platform::ImageFormat::Png);
    EXPECT_EQ(backends::graphics::DecodeImage(*bytes)->pixels(), snapshot->pixels());
    EXPECT_EQ(outcomes.errors, (std::vector<std::string>{"", ""}));
    ASSERT_EQ(gallery_.saved.size(), 2u);
    EXPECT_EQ(gallery_.saved[0].file, file);
    EXPECT_EQ(gallery_.saved[0].album, "Augmented Reality");
    // Two saves under one name leave one file but two records and two outcomes. The exact listing
    // also rules out temporary files left in the album.
    EXPECT_EQ(Tree(galleryRoot_), (std::vector<std::string>{"Augmented Reality", "Augmented Reality/screenshot.png"}));
}

TEST_F(GalleryTest, SharesAPngAndRecordsTheRequest) {
    const auto snapshot = MakeSnapshot();
    Outcomes outcomes;
    share_.ShareImage(snapshot, "screenshot.png", "image/png", "com.example.chat", outcomes.Next());
    EXPECT_TRUE(share_.shared.empty());
    share_.Finish();

    const fs::path file = shareRoot_ / "screenshot.png";
    const auto decoded = backends::graphics::LoadImageFile(file);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixels(), snapshot->pixels());
    EXPECT_EQ(outcomes.errors, (std::vector<std::string>{""}));
    ASSERT_EQ(share_.shared.size(), 1u);
    EXPECT_EQ(share_.shared[0].file, file);
    EXPECT_EQ(share_.shared[0].fileName, "screenshot.png");
    EXPECT_EQ(share_.shared[0].mimeType, "image/png");
    EXPECT_EQ(share_.shared[0].targetApp, "com.example.chat");
}

TEST_F(GalleryTest, HostileNamesAreRefusedAndNothingIsWritten) {
    const auto snapshot = MakeSnapshot();
    const struct {
        const char* album;
        const char* fileName;
    } galleryCases[] = {
        {"../share", "x.png"},
        {"/tmp", "x.png"},
        {"Augmented Reality", "../../x.png"},
        {"Augmented Reality", "/etc/x.png"},
        {"Augmented Reality", ""},
        {"a/..", "x.png"},
    };
    Outcomes refusedSaves;
    for (const auto& c : galleryCases) gallery_.SaveImageToGallery(snapshot, c.album, c.fileName, refusedSaves.Next());
    Outcomes refusedShares;
    for (const char* fileName : {"../gallery/x.png", "/tmp/x.png", "", "sub/../../x.png"})
        share_.ShareImage(snapshot, fileName, "image/png", "", refusedShares.Next());
    gallery_.Finish();
    share_.Finish();
    // A refusal still calls back once for each request, so a caller waiting for its outcome is not
    // left hanging.
    ASSERT_EQ(refusedSaves.errors.size(), std::size(galleryCases));
    for (const auto& error : refusedSaves.errors)
        EXPECT_NE(error.find("must stay inside the gallery"), std::string::npos);
    ASSERT_EQ(refusedShares.errors.size(), 4u);
    for (const auto& error : refusedShares.errors)
        EXPECT_NE(error.find("must stay inside the share folder"), std::string::npos);
    EXPECT_TRUE(gallery_.saved.empty());
    EXPECT_TRUE(share_.shared.empty());
    // Not even the gallery and share roots exist, so the names are checked before any folder is
    // made.
    EXPECT_TRUE(Tree(dir_.path()).empty());
}

TEST_F(GalleryTest, AMissingOrUnencodablePictureFailsWithoutARecord) {
    Outcomes outcomes;
    // A default-made Texture is given no size or pixels to encode; like the null picture below, it
    // has to come back as an error text through the callback.
    gallery_.SaveImageToGallery(std::make_shared<Texture>(), "Augmented Reality", "screenshot.png", outcomes.Next());
    gallery_.SaveImageToGallery(nullptr, "Augmented Reality", "screenshot.png", outcomes.Next());
    share_.ShareImage(std::make_shared<Texture>(), "screenshot.png", "image/png", "", outcomes.Next());
    gallery_.Finish();
    share_.Finish();
    ASSERT_EQ(outcomes.errors.size(), 3u);
    for (const auto& error : outcomes.errors) EXPECT_FALSE(error.empty());
    EXPECT_TRUE(gallery_.saved.empty());
    EXPECT_TRUE(share_.shared.empty());
}

}  // namespace

}  // namespace kestro::test
