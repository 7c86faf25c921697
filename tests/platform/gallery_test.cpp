/*
 * Tests the gallery and the share sheet that save into directories. Each takes a picture and a
 * name, writes a PNG below its own root and records the call; a failed call returns false, fills
 * in the error and records nothing. Both roots lie in one temporary directory, so a name that led
 * out of one root would leave a trace that a listing of the whole directory shows.
 */
#include "platform/device/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/image_codec.h"
#include "platform/storage/files.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using engine::Texture;

Texture MakeSnapshot() {
    Texture snapshot(6, 4);
    // The cast wraps the product at 256. Neighbouring bytes differ, so shifted or swapped pixel
    // data would not compare equal.
    for (std::size_t i = 0; i < snapshot.pixels().size(); ++i) snapshot.pixels()[i] = static_cast<std::uint8_t>(i * 7);
    return snapshot;
}

// Everything under dir, as paths relative to it.
std::vector<std::string> Tree(const fs::path& dir) {
    // The order of iteration is undefined, hence the sort. The directory has to exist, or the
    // iterator throws.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) paths.push_back(entry.path().lexically_relative(dir));
    std::sort(paths.begin(), paths.end());
    return paths;
}

class GalleryTest : public ::testing::Test {
protected:
    // Declared first because the roots below are built from its path; it is also destroyed last,
    // after the objects that use them.
    kestro::test::TempDir dir_;
    fs::path galleryRoot_ = dir_.path() / "gallery";
    fs::path shareRoot_ = dir_.path() / "share";
    engine::DirectoryGallery gallery_{galleryRoot_};
    engine::DirectoryShareSheet share_{shareRoot_};
};

TEST_F(GalleryTest, SavesAPngIntoTheAlbumAndRecordsIt) {
    const Texture snapshot = MakeSnapshot();
    std::string error;
    ASSERT_TRUE(gallery_.SaveImageToGallery(snapshot, "Augmented Reality", "screenshot.png", &error)) << error;
    // Saving under the same name again replaces the file but adds a second record: two entries in
    // saved, one picture in the tree.
    ASSERT_TRUE(gallery_.SaveImageToGallery(snapshot, "Augmented Reality", "screenshot.png", &error)) << error;

    const fs::path file = galleryRoot_ / "Augmented Reality" / "screenshot.png";
    const auto bytes = engine::ReadFileBytes(file);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(engine::DetectImageFormat(*bytes), engine::ImageFormat::Png);
    // PNG is lossless, so the decoded pixels must match exactly.
    EXPECT_EQ(engine::DecodeImage(*bytes)->pixels(), snapshot.pixels());
    ASSERT_EQ(gallery_.saved.size(), 2u);
    EXPECT_EQ(gallery_.saved[0].file, file);
    EXPECT_EQ(gallery_.saved[0].album, "Augmented Reality");
    EXPECT_EQ(Tree(galleryRoot_), (std::vector<std::string>{"Augmented Reality", "Augmented Reality/screenshot.png"}));
}

TEST_F(GalleryTest, SharesAPngAndRecordsTheRequest) {
    const Texture snapshot = MakeSnapshot();
    std::string error;
    ASSERT_TRUE(share_.ShareImage(snapshot, "screenshot.png", "image/png", "com.example.chat", &error)) << error;

    const fs::path file = shareRoot_ / "screenshot.png";
    const auto decoded = engine::LoadImageFile(file);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixels(), snapshot.pixels());
    ASSERT_EQ(share_.shared.size(), 1u);
    EXPECT_EQ(share_.shared[0].file, file);
    EXPECT_EQ(share_.shared[0].fileName, "screenshot.png");
    EXPECT_EQ(share_.shared[0].mimeType, "image/png");
    EXPECT_EQ(share_.shared[0].targetApp, "com.example.chat");
}

TEST_F(GalleryTest, HostileNamesAreRefusedAndNothingIsWritten) {
    const Texture snapshot = MakeSnapshot();
    // Either part can be the bad one. "../share" would lead from the gallery root into the share
    // root next to it, and "a/.." would come back to the gallery root itself.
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
    for (const auto& c : galleryCases) {
        std::string error;
        EXPECT_FALSE(gallery_.SaveImageToGallery(snapshot, c.album, c.fileName, &error)) << c.album << " / " << c.fileName;
        EXPECT_FALSE(error.empty());
    }
    // The same rules for the share sheet, with "../gallery/x.png" as the way across in the other
    // direction.
    for (const char* fileName : {"../gallery/x.png", "/tmp/x.png", "", "sub/../../x.png"}) {
        std::string error;
        EXPECT_FALSE(share_.ShareImage(snapshot, fileName, "image/png", "", &error)) << fileName;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(gallery_.saved.empty());
    EXPECT_TRUE(share_.shared.empty());
    // Lists the parent of both roots: a refused call must not even have created its root
    // directory.
    EXPECT_TRUE(Tree(dir_.path()).empty());
}

TEST_F(GalleryTest, AnUnencodablePictureFailsWithoutARecord) {
    std::string error;
    // A default-made texture has no picture to encode, so the call fails although album and name
    // are valid.
    EXPECT_FALSE(gallery_.SaveImageToGallery(Texture(), "Augmented Reality", "screenshot.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(share_.ShareImage(Texture(), "screenshot.png", "image/png", "", &error));
    EXPECT_TRUE(gallery_.saved.empty());
    EXPECT_TRUE(share_.shared.empty());
}

}  // namespace
