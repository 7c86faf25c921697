/*
 * Checks which addresses are accepted as media to play and which as pages to open. The media test
 * lays out a small folder tree on disk, because the answer for a local address depends on where
 * the file really lies, then runs a table of addresses through the classifier. The page test needs
 * no files: it compares the refusal text, where an empty string means the page may be opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kestro/platform/media/media_address.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using platform::ClassifyMediaAddress;
using platform::MediaTarget;
namespace fs = std::filesystem;

TEST(MediaAddressTest, OnlyHttpsAndTheModulesOwnPackagedFilesArePlayed) {
    kestro::test::TempDir dir;
    const fs::path packaged = dir.path() / "packaged";
    fs::create_directories(packaged / "clips");
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before any address is classified.
    std::ofstream(packaged / "clips/a.mp4") << "x";
    std::ofstream(dir.path() / "secret.mp4") << "x";
    // The link's own path lies inside the packaged folder while its target lies outside, so
    // comparing path text alone would accept it.
    fs::create_symlink(dir.path() / "secret.mp4", packaged / "leak.mp4");
    const std::string inside = (packaged / "clips/a.mp4").string();
    using Kind = MediaTarget::Kind;
    struct Case {
        std::string url;
        Kind kind;
        std::string result;  // the address for an accepted one; the start of the error otherwise
    };
    const Case cases[] = {
        {"https://cdn.example/clip.mp4", Kind::Remote, "https://cdn.example/clip.mp4"},
        {"HTTPS://cdn.example/clip.mp4", Kind::Remote, "HTTPS://cdn.example/clip.mp4"},
        {"clips/a.mp4", Kind::Packaged, inside},
        {"clips/../clips/a.mp4", Kind::Packaged, inside},
        {inside, Kind::Packaged, inside},
        {"file://" + inside, Kind::Packaged, inside},
        {"file://localhost" + inside, Kind::Packaged, inside},
        // Local files a server document may name: all outside the packaged files.
        {"../secret.mp4", Kind::Refused, "refused local file ../secret.mp4"},
        {(dir.path() / "secret.mp4").string(), Kind::Refused, "refused local file"},
        {"file://" + (dir.path() / "secret.mp4").string(), Kind::Refused, "refused local file"},
        {"file:///etc/passwd", Kind::Refused, "refused local file file:///etc/passwd"},
        {"/proc/self/fd/0", Kind::Refused, "refused local file /proc/self/fd/0"},
        {"leak.mp4", Kind::Refused, "refused local file leak.mp4"},  // a link out of the folder
        {(packaged.string() + "-other/clip.mp4"), Kind::Refused, "refused local file"},
        {"file://relative/clip.mp4", Kind::Refused, "unsupported file address"},
        {"http://cdn.example/clip.mp4", Kind::Refused, "unsupported address scheme"},
        {"rtmp://cdn.example/live", Kind::Refused, "unsupported address scheme"},
        {"", Kind::Refused, "empty address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const MediaTarget target = ClassifyMediaAddress(c.url, packaged);
        EXPECT_EQ(target.kind, c.kind);
        if (c.kind == Kind::Refused) {
            // Compares just as many characters as the table gives, so rows whose path depends on
            // the temporary folder can stop at "refused local file". An error shorter than the
            // expected start still fails.
            EXPECT_EQ(target.error.substr(0, c.result.size()), c.result) << target.error;
            EXPECT_EQ(target.address, "");
        } else {
            EXPECT_EQ(target.address, c.result);
            EXPECT_EQ(target.error, "");
        }
    }
    // Without a packaged folder no local file is played.
    EXPECT_EQ(ClassifyMediaAddress("clips/a.mp4", {}).kind, Kind::Refused);
}

// Plain http is accepted here, although the media classifier refuses it.
TEST(MediaAddressTest, PagesFromDocumentsAreHttpOrHttpsOnly) {
    const std::string opened[] = {"https://tickets.example/book", "http://team.example/", "HTTPS://a.example"};
    for (const auto& url : opened) EXPECT_EQ(platform::PageAddressRefusal(url), "") << url;
    const std::string refused[] = {
        "file:///data/data/app/secrets.xml",
        "intent://scan/#Intent;scheme=zxing;end",
        "javascript:alert(1)",
        "content://contacts/people",
        "data:text/html,<b>x</b>",
        "https:no-slashes",
        "tickets.example/book",
        "",
    };
    // The address is quoted unchanged in the message, so the empty one leaves two spaces in a row.
    for (const auto& url : refused)
        EXPECT_EQ(platform::PageAddressRefusal(url),
                  "refused page address " + url + " (only http and https pages are opened)");
}

}  // namespace

}  // namespace kestro::test
