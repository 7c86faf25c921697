/*
 * Checks how an address is turned into a file path below "headshots" and how its extension is
 * read. The path tests compare computed paths only: ordinary addresses keep a readable layout, odd
 * ones stay inside the directory, and no two of the listed addresses meet in one file.
 */
#include "kestro/images/image_store.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestro::test {

namespace {

const std::filesystem::path kRoot = "/data/app";

TEST(ImageStorePath, AnOrdinaryAddressKeepsThePlainLayout) {
    const ImageStore store(kRoot);
    EXPECT_EQ(store.ImagePath("https://cdn.example/team/logo.png"),
              kRoot / "headshots" / "https:" / "cdn.example" / "team" / "logo.png");
    // The query stays in the file name, so "?v=1" and "?v=2" would be two files.
    EXPECT_EQ(store.ImagePath("http://h:8080/a/b.jpg?v=2"),
              kRoot / "headshots" / "http:" / "h:8080" / "a" / "b.jpg?v=2");
}

TEST(ImageStorePath, NoAddressReachesOutsideTheImageDirectory) {
    const ImageStore store(kRoot);
    const std::vector<std::string> hostile{
        "../../etc/passwd.png",
        "https://h/../../../x.png",
        "/etc/x.png",
        "https:///x.png",
        "a//b.png",
        "./x.png",
        "..",
        "",
        "https://h/..",
        "https://h/a/../../..//../x.png",
    };
    std::set<std::filesystem::path> seen;
    for (const auto& address : hostile) {
        const auto path = store.ImagePath(address);
        // A path equal to its normal form has no ".", ".." or doubled separator left for the file
        // system to resolve.
        EXPECT_EQ(path.lexically_normal(), path) << address << " -> " << path;
        const auto inside = path.lexically_relative(kRoot / "headshots");
        // The relative path starts with ".." when the file lies outside, and is "." when it is the
        // directory itself.
        EXPECT_FALSE(inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") << address << " -> " << path;
        EXPECT_TRUE(seen.insert(path).second) << address << " shares a file with another address";
    }
}

TEST(ImageStorePath, DifferentAddressesNeverShareAFile) {
    const ImageStore store(kRoot);
    // Near misses in slashes, percent signs, dots and letter case. The escaped spellings matter
    // because an encoding that did not also escape "%" could map "%2E" and "." to one name.
    const std::vector<std::string> lookAlikes{
        "https://h/x.png",   "https:/h/x.png",      "https%3A/h/x.png",  "https:/%/h/x.png",    "https://h//x.png",
        "https://h/%/x.png", "https://h/%25/x.png", "https://h/./x.png", "https://h/%2E/x.png", "https://h/X.png",
    };
    std::set<std::filesystem::path> seen;
    for (const auto& address : lookAlikes) {
        EXPECT_TRUE(seen.insert(store.ImagePath(address)).second) << address;
    }
}

TEST(ImageStoreExtension, IsTheLastSegmentsTextAfterItsLastDotLowerCased) {
    EXPECT_EQ(ImageExtension("https://h/a.b/pic.JPEG"), ".jpeg");
    EXPECT_EQ(ImageExtension("https://h/a.png/pic"), "");
    EXPECT_EQ(ImageExtension("https://h/pic.webp"), ".webp");
    // The query and the fragment are not part of the last segment.
    EXPECT_EQ(ImageExtension("https://h/pic.png?size=2"), ".png");
    EXPECT_EQ(ImageExtension("https://h/pic.PNG#top"), ".png");
    // The slashes and the dot after "?" must not be taken for a new last segment.
    EXPECT_EQ(ImageExtension("https://h/pic.jpg?next=/a/b.webp"), ".jpg");
    EXPECT_EQ(ImageExtension("https://h/pic?name=x.png"), "");
}

}  // namespace

}  // namespace kestro::test
