/*
 * Checks how the served list of marker records turns into image targets. A test serves records and
 * pictures from the fixture's server, calls Start(), waits until a given number of targets has
 * loaded, and then looks at the slots, the log, the data directory and the request counts. Records
 * take slots in list order, and a record's picture is downloaded, saved under the data directory
 * and made into the target of its slot. Serving comes before Start(), because the scene begins its
 * requests from there. The last test needs no scene and checks the path functions by themselves.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hunt_fixture.h"
#include "kestro/platform/engine/transform.h"
#include "kestro/platform/storage/files.h"
#include "kestro/program/hunt_scene.h"
#include "kestro/program/marker_image_path.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;
using kestro::test::HuntTest;
using kestro::test::JpegBytes;
using kestro::test::MarkerRecord;
using kestro::test::PngBytes;

// A file that cannot be read and a file with no bytes both give an empty vector, so callers either
// compare with non-empty bytes or test for emptiness.
std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    return platform::ReadFileBytes(path).value_or(std::vector<std::uint8_t>{});
}

class ImageTargetsTest : public HuntTest {
protected:
    // The name may hold slashes: "pages/p2" gives pages/p2.jpg below the data directory. The
    // ".jpg" is added whatever format the picture has.
    std::string MarkerFile(const std::string& name) const { return (world.dataDir() / (name + ".jpg")).string(); }
};

TEST_F(ImageTargetsTest, ThreeRecordsBindTheFirstThreeOfFiveSlots) {
    ServeAll({{"p1", Url("/m/p1.jpg"), "VIDEO", Url("/v/one.mp4")},
              {"p2", Url("/m/p2.jpg"), "IMAGE", "", Url("/content/two.png")},
              {"p3", Url("/m/p3.jpg"), "CTA_WEBSITE", "", "", "", "https://venue.example/tickets"}});
    // The loops below use 3 and 5 as plain numbers. If the slot count changes, the test stops here
    // instead of leaving some slots unchecked.
    ASSERT_EQ(GamedayProgram::kHuntTargetSlots, 5);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(3));
    Settle();

    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        auto& s = slot(i);
        EXPECT_TRUE(s.gameObject().activeFlag());
        EXPECT_EQ(s.imageFileSource.name, "p" + std::to_string(i + 1));
        EXPECT_EQ(s.imageFileSource.path, MarkerFile("p" + std::to_string(i + 1)));
        EXPECT_TRUE(s.targetStarted());
        EXPECT_TRUE(s.IsAR);
        const engine::Transform& holder = s.videoHolder()->transform();
        // The three records are of different kinds, so these checks also show that the holder's
        // scale, position and rotation do not depend on the kind.
        EXPECT_EQ(holder.localScale, glm::vec3(0.0014f));
        EXPECT_EQ(holder.localPosition, glm::vec3(0.0f));
        EXPECT_EQ(holder.localEulerAngles(), glm::vec3(0.0f));
    }
    EXPECT_EQ(slot(0).TrackableType, "VIDEO");
    EXPECT_EQ(slot(0).holderVideoPlayer()->url, Url("/v/one.mp4"));
    EXPECT_EQ(slot(1).ImageUrl, Url("/content/two.png"));
    EXPECT_EQ(slot(1).TrackableImage->ImageURL, Url("/content/two.png"));
    EXPECT_EQ(slot(2).WebsiteCTA, "https://venue.example/tickets");
    // Slots 3 and 4 got no record. They stay inactive, and the tracker's filter holds three
    // targets, not five.
    for (std::size_t i = 3; i < 5; ++i) EXPECT_FALSE(slot(i).gameObject().activeFlag()) << "slot " << i;
    EXPECT_EQ(mediator().imageTrackerFrameFilter->targets().size(), 3u);
}

TEST_F(ImageTargetsTest, AValueOfTheWrongTypeInAFieldNothingReadsLosesOnlyThatValue) {
    // This call sets up the pictures and the other answers; its marker list is replaced below by
    // one written out as raw JSON.
    ServeAll({{"p1", Url("/m/p1.jpg"), "VIDEO", Url("/v/one.mp4")},
              {"p2", Url("/m/p2.jpg"), "IMAGE", "", Url("/content/two.png")}});
    // Only the first id is a string; the second is an integer, so the expected complaint names
    // data[0]. The nested braces matter: a list made of pairs that start with a string becomes an
    // object, and a list of such objects becomes an array.
    const nlohmann::json markers = {{"data",
                                     {{{"id", "17"},
                                       {"marker_name", "p1"},
                                       {"marker_url", Url("/m/p1.jpg")},
                                       {"trackable_type", "VIDEO"},
                                       {"ar_video_url", Url("/v/one.mp4")}},
                                      {{"id", 18},
                                       {"marker_name", "p2"},
                                       {"marker_url", Url("/m/p2.jpg")},
                                       {"trackable_type", "IMAGE"},
                                       {"ar_image_url", Url("/content/two.png")}}}}};
    kestro::content::Response response;
    response.body = markers.dump();
    server.Serve("/markers", response);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(2));
    Settle();

    EXPECT_EQ(slot(0).imageFileSource.name, "p1");
    EXPECT_EQ(slot(0).holderVideoPlayer()->url, Url("/v/one.mp4"));
    EXPECT_EQ(slot(1).ImageUrl, Url("/content/two.png"));
    EXPECT_EQ(mediator().imageTrackerFrameFilter->targets().size(), 2u);
    EXPECT_TRUE(log().Contains("$.data[0].id: expected an integer, got a string; the field keeps its initial value"));
}

TEST_F(ImageTargetsTest, ANameWithASlashStoresThePictureInASubDirectoryExactlyAsReceived) {
    // A PNG picture keeps its bytes under the ".jpg" name.
    const auto png = PngBytes(12, 10, 90);
    ServeAll({{"pages/p1", Url("/m/p1.png"), "IMAGE"}});
    ServePicture("/m/p1.png", png);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));

    const fs::path stored = world.dataDir() / "pages" / "p1.jpg";
    EXPECT_EQ(FileBytes(stored), png);
    EXPECT_EQ(slot(0).picture()->width(), 12);
    // The "Saving Image at" line carries the path with forward slashes, while "Saved Data to"
    // carries it with backslashes, so both spellings are needed.
    std::string backslashed = stored.string();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // Each search starts at the previous hit, which checks the order of the four lines and keeps
    // an earlier "Success" of some other step from counting.
    const int first = log().IndexOf("Downloading Images");
    const int saving = log().IndexOf("Saving Image at " + stored.string(), first);
    const int success = log().IndexOf("Success", saving);
    EXPECT_GE(first, 0);
    EXPECT_GT(saving, first);
    EXPECT_GT(success, saving);
    EXPECT_GT(log().IndexOf("Saved Data to: " + backslashed, success), success);
}

// Reads of the files in one directory, as the kernel reports them.
class ReadWatch {
public:
    // With IN_NONBLOCK, reading an empty queue fails at once; without it the loop in Read() would
    // wait for the next event and never return.
    explicit ReadWatch(const fs::path& directory) : fd_(inotify_init1(IN_NONBLOCK)) {
        // A watch can only be attached to a directory that exists, so it is created here, before
        // the program has saved anything into it.
        fs::create_directories(directory);
        // These two events cover reading a file and closing one that was not open for writing.
        // Saving a file raises other events, so the program's own writes do not show up. The watch
        // covers the directory's direct entries, not deeper levels.
        inotify_add_watch(fd_, directory.c_str(), IN_ACCESS | IN_CLOSE_NOWRITE);
    }
    ~ReadWatch() { ::close(fd_); }
    // The names of files read since the watch began.
    std::vector<std::string> Read() const {
        // Reading takes events off the kernel's queue, so a second call returns only what happened
        // after the first. One file may appear several times.
        std::vector<std::string> names;
        // The events are used in place through a cast, hence the alignment. The buffer must hold
        // at least one event with the longest file name, or read() fails.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event about the watched directory itself has len 0 and carries no name.
                if (event->len > 0) names.emplace_back(event->name);
                // Events vary in length. The len field includes the padding after the name, so
                // this step lands on the next header.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_;
};

TEST_F(ImageTargetsTest, ATargetIsBuiltFromTheDownloadWithoutReadingBackItsFile) {
    // The watch has to exist before Start(), or reads made during loading would be missed.
    const ReadWatch watch(world.dataDir() / "pages");
    ServeAll({{"pages/p1", Url("/m/p1.jpg"), "IMAGE"}, {"pages/p2", Url("/m/p2.png"), "IMAGE"}});
    ServePicture("/m/p2.png", PngBytes(12, 10, 90));
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(2));
    EXPECT_TRUE(slot(0).targetStarted());
    EXPECT_EQ(slot(1).picture()->width(), 12);
    const auto reads = watch.Read();
    // Event names are relative to the watched directory, so they lack the "pages/" part of the
    // marker names.
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "p1.jpg") + std::count(reads.begin(), reads.end(), "p2.jpg"), 0);
    // This read is made by the test itself and also feeds the next check: the watch must report
    // it, which proves that the count of zero above did not come from a watch that sees nothing.
    EXPECT_FALSE(FileBytes(MarkerFile("pages/p2")).empty()) << "the file is written all the same";
    EXPECT_FALSE(watch.Read().empty()) << "the watch sees reads";
}

TEST_F(ImageTargetsTest, TwoRecordsWithOneNameShareTheFileAndEachLoadsItsOwnDownload) {
    ServeAll({{"shared", Url("/m/first.jpg"), "IMAGE"}, {"shared", Url("/m/second.jpg"), "IMAGE"}});
    const auto second = JpegBytes(16, 16, 220);
    ServePicture("/m/first.jpg", JpegBytes(8, 8, 10));
    ServePicture("/m/second.jpg", second, 400);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(2));
    // The widths 8 and 16 tell the two downloads apart. Both records map to shared.jpg, so targets
    // built from the file could end up with the same picture; the file itself ends with the second
    // one.
    EXPECT_EQ(slot(0).picture()->width(), 8);
    EXPECT_EQ(slot(1).picture()->width(), 16);
    EXPECT_EQ(FileBytes(MarkerFile("shared")), second);
}

TEST_F(ImageTargetsTest, AFailedDownloadLeavesTheSlotBoundButNeverRecognised) {
    ServeAll({{"gone", Url("/m/missing.jpg"), "VIDEO", Url("/v/clip.mp4"), Url("/content/x.png")},
              {"ok", Url("/m/ok.jpg"), "IMAGE"}});
    kestro::content::Response missing;
    missing.status = 404;
    server.Serve("/m/missing.jpg", missing);
    Start();
    // Only "ok" can load, so waiting for two targets would never succeed.
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    Settle();
    EXPECT_TRUE(log().Contains("Error: 404 Not Found"));
    auto& failed = slot(0);
    // The record's kind and addresses are bound to the slot even though its picture never arrived;
    // only the target and the stored file are absent.
    EXPECT_TRUE(failed.gameObject().activeFlag());
    EXPECT_EQ(failed.TrackableType, "VIDEO");
    EXPECT_EQ(failed.holderVideoPlayer()->url, Url("/v/clip.mp4"));
    EXPECT_EQ(failed.TrackableImage->ImageURL, Url("/content/x.png"));
    EXPECT_FALSE(failed.targetStarted());
    EXPECT_FALSE(fs::exists(MarkerFile("gone")));
    // A slot whose target never started refuses to be found, while its neighbour is still
    // recognised.
    EXPECT_FALSE(world.tracking().ReportFound(failed));
    EXPECT_TRUE(world.tracking().ReportFound(slot(1)));
}

TEST_F(ImageTargetsTest, EveryStartDownloadsEveryPictureAgain) {
    ServeAll({{"p1", Url("/m/p1.jpg"), "IMAGE"}});
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    Settle();

    // A picture of another size lets both the stored bytes and the loaded width tell the new
    // download from the old one.
    const auto newer = JpegBytes(20, 20, 140);
    ServePicture("/m/p1.jpg", newer);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    // Two requests for two starts: the file kept from the first start does not stand in for a
    // download.
    EXPECT_EQ(server.CountRequests("/m/p1.jpg"), 2);
    EXPECT_EQ(FileBytes(MarkerFile("p1")), newer);
    EXPECT_EQ(slot(0).picture()->width(), 20);
}

TEST_F(ImageTargetsTest, ANameThatWouldLeaveTheDataDirectoryIsRefusedAndOnlyItsSlotGoesWithout) {
    // Joined to a path, "../outside" goes up one level, an absolute name replaces the data
    // directory altogether, and "a/../../b" goes down one level and up two.
    const std::vector<std::string> refused{"../outside", "/tmp/kestro-absolute", "pages/..", "a/../../b"};
    std::vector<MarkerRecord> records;
    for (const auto& name : refused) records.push_back({name, Url("/m/evil.jpg"), "IMAGE"});
    records.push_back({"inside/ok", Url("/m/ok.jpg"), "IMAGE"});
    ServeAll(records);
    // The picture is available on purpose, so that the request count of zero below comes from the
    // refusal and not from a missing answer.
    ServePicture("/m/evil.jpg", JpegBytes(8, 8, 1));
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(1));
    Settle();

    EXPECT_EQ(server.CountRequests("/m/evil.jpg"), 0);
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        EXPECT_TRUE(log().Contains("Marker name \"" + refused[i] +
                                   "\" would place its picture outside the data directory; the marker is not "
                                   "downloaded"));
        EXPECT_TRUE(slot(i).gameObject().activeFlag());
        EXPECT_EQ(slot(i).TrackableType, "IMAGE");
        EXPECT_FALSE(slot(i).targetStarted());
    }
    EXPECT_FALSE(fs::exists(world.dataDir().parent_path() / "outside.jpg"));
    EXPECT_FALSE(fs::exists("/tmp/kestro-absolute.jpg"));
    // The accepted record is fifth in the list and sits in slot 4: refused records keep their
    // slots, and later ones do not move up.
    EXPECT_TRUE(slot(4).targetStarted());
}

// An address the marker's kind shows, left empty, is refused once, naming its field and the list;
// an empty address the kind does not show (a VIDEO marker's picture) is no concern of anyone's.
// Nothing asks for an empty address, when the list arrives or when a marker is found.
TEST_F(ImageTargetsTest, AnEmptyAddressIsRefusedByItsFieldOnlyWhereTheMarkersKindShowsIt) {
    // Neither p4 nor p5 appears among the expected lines. The kind is matched exactly, so
    // lower-case "video" does not count as VIDEO and its empty clip address goes unreported.
    ServeAll({{"p1", Url("/m/p1.jpg"), "VIDEO"},
              {"p2", Url("/m/p2.jpg"), "IMAGE"},
              {"p3", Url("/m/p3.jpg"), "CTA_WEBSITE"},
              {"p4", Url("/m/p4.jpg"), "MODEL", "", "", "trophy"},
              {"p5", Url("/m/p5.jpg"), "video"}});
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(5));
    // Finding every marker runs the step that opens its content, so an empty address used there
    // would also reach the log.
    for (std::size_t i = 0; i < 5; ++i) ASSERT_TRUE(world.tracking().ReportFound(slot(i)));
    Settle();

    const std::string list = Url("/markers");
    std::vector<std::string> refused;
    // All three wordings are collected and compared as a whole list, so an extra line, a repeated
    // one or a different order fails the test. The number in $.data[n] is the record's position,
    // counted from 0.
    for (const std::string& line : log().Texts())
        if (line.find("Refused") != std::string::npos || line.find("not opened") != std::string::npos ||
            line.find("cannot open") != std::string::npos)
            refused.push_back(line);
    EXPECT_EQ(refused, (std::vector<std::string>{
                           "Refused: an empty address: $.data[0].ar_video_url of " + list +
                               ": the VIDEO marker \"p1\" shows it, so no clip plays on its page",
                           "Refused: an empty address: $.data[1].ar_image_url of " + list +
                               ": the IMAGE marker \"p2\" shows it, so no picture shows on its page",
                           "Refused: an empty address: $.data[2].cta_website_url of " + list +
                               ": the CTA_WEBSITE marker \"p3\" shows it, so no page opens when it is found",
                       }));
    EXPECT_TRUE(world.app().openedUrls.empty());
}

TEST_F(ImageTargetsTest, RecordsBeyondTheSlotsAreLoggedAndLeftOut) {
    // Seven records meet five slots: p1 to p5 are bound, and p6 and p7 are left over.
    std::vector<MarkerRecord> records;
    for (int i = 1; i <= 7; ++i)
        records.push_back({"p" + std::to_string(i), Url("/m/p" + std::to_string(i) + ".jpg"), "IMAGE"});
    ServeAll(records);
    Start();
    ASSERT_TRUE(AwaitTargetsLoaded(5));
    Settle();
    for (const char* name : {"p6", "p7"}) {
        EXPECT_TRUE(log().Contains("Marker \"" + std::string(name) +
                                   "\" has no target slot (the scene has 5): it cannot be recognised"));
        // A record without a slot does not cost a download either.
        EXPECT_EQ(server.CountRequests("/m/" + std::string(name) + ".jpg"), 0);
    }
    EXPECT_EQ(mediator().imageTrackerFrameFilter->targets().size(), 5u);
}

TEST_F(ImageTargetsTest, AFailedSaveLogsBothWarningsAndLeavesTheSlotUnloaded) {
    // A body that is no picture is written but cannot make a target; a name whose directory is
    // taken by a file cannot be written at all.
    std::ofstream(world.dataDir() / "blocked") << "a file where a directory should be";
    ServeAll({{"notapicture", Url("/m/text.jpg"), "IMAGE"}, {"blocked/p", Url("/m/b.jpg"), "IMAGE"}});
    // Status and content type both claim a proper picture, so only decoding the body can reject
    // it.
    server.ServeText("/m/text.jpg", "not a picture", 200, "image/jpeg");
    Start();
    // No target loads in this test, so the wait counts failure lines instead: one for each of the
    // two records.
    const auto failures = [&] {
        const auto texts = log().Texts();
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.starts_with("Failed To Save Data to: "); });
    };
    ASSERT_TRUE(Await([&] { return failures() == 2; }));
    Settle();

    const std::string text = GamedayProgram::BackslashPath(MarkerFile("notapicture"));
    // The same path is first reported as saved and then as failed, because the bytes are written
    // before they prove to be no picture.
    const int saved = log().IndexOf("Saved Data to: " + text);
    EXPECT_GE(saved, 0);
    EXPECT_GT(log().IndexOf("Failed To Save Data to: " + text, saved), saved);
    const std::string blocked = GamedayProgram::BackslashPath((world.dataDir() / "blocked" / "p.jpg").string());
    EXPECT_FALSE(log().Contains("Saved Data to: " + blocked));
    const int failed = log().IndexOf("Failed To Save Data to: " + blocked);
    // The index is used below to reach into the log, so a missing line must end the test here; a
    // negative value cast to size_t would point far past the end.
    ASSERT_GE(failed, 0);
    EXPECT_EQ(log().Lines()[static_cast<std::size_t>(failed)].level, engine::LogLevel::Warning);
    EXPECT_TRUE(log().Texts()[static_cast<std::size_t>(failed) + 1].starts_with("Error: "));
    EXPECT_FALSE(slot(0).targetStarted());
    EXPECT_FALSE(slot(1).targetStarted());
    EXPECT_TRUE(mediator().imageTrackerFrameFilter->targets().empty());
}

TEST_F(ImageTargetsTest, LoadImageReturnsAStoredFileOrSaysWhatIsMissing) {
    Start();
    const auto bytes = JpegBytes(4, 4, 7);
    ASSERT_TRUE(platform::CreateDirectories(world.dataDir() / "pages"));
    ASSERT_TRUE(platform::WriteFileAtomic(world.dataDir() / "pages" / "p1.jpg", bytes));
    const std::string present = (world.dataDir() / "pages" / "p1.jpg").string();

    // The directory is checked before the file: "nowhere" stops at the first message, while p2.jpg
    // lies in an existing directory and gets as far as the second.
    EXPECT_FALSE(mediator().loadImage((world.dataDir() / "nowhere" / "p1.jpg").string()));
    EXPECT_TRUE(log().Contains("Directory does not exist"));
    EXPECT_FALSE(mediator().loadImage((world.dataDir() / "pages" / "p2.jpg").string()));
    EXPECT_TRUE(log().Contains("File does not exist"));
    EXPECT_EQ(mediator().loadImage(present), bytes);
    EXPECT_TRUE(log().Contains("Loaded Data from: " + GamedayProgram::BackslashPath(present)));
}

TEST(MarkerImagePathTest, KeepsOrdinaryNamesInsideAndRefusesClimbs) {
    const fs::path root = "/data/app";
    struct Case {
        const char* name;
        const char* path;  // empty: refused
    };
    // Dots alone are not a climb: "..hidden" is an ordinary name, and an empty name gives ".jpg".
    // "pages/.." is refused although adding ".jpg" would turn its last part into the plain file
    // name "...jpg".
    const Case cases[] = {
        {"p1", "/data/app/p1.jpg"},
        {"pages/p1", "/data/app/pages/p1.jpg"},
        {"", "/data/app/.jpg"},
        {"..hidden", "/data/app/..hidden.jpg"},
        {"../p1", ""},
        {"pages/../../p1", ""},
        {"pages/..", ""},
        {"/etc/p1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = GamedayProgram::MarkerImagePath(root, c.name);
        if (*c.path) EXPECT_EQ(path.value_or("refused").string(), c.path);
        else EXPECT_FALSE(path.has_value());
    }
    EXPECT_EQ(GamedayProgram::BackslashPath("/data/app/pages/p1.jpg"), "\\data\\app\\pages\\p1.jpg");
}

}  // namespace

}  // namespace kestro::test
