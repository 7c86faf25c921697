// Java host programs drive the module through com.kestro.player on the desktop JVM: libkestro
// (the phone's library) for the tours and the door's rules, libkestro_desktop for drawing.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "content_server/content_server.h"
#include "java_run.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/storage/sqlite_key_value_store.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

namespace fs = std::filesystem;

// Each test has its own content server and its own data folder, so request counts and files found
// afterwards come from that test alone.
class JavaPlayer : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef KESTRO_SANITIZE
        GTEST_SKIP() << "a sanitized libkestro cannot be loaded into a JVM that was not started with its runtime";
#endif
        server_.ServeDirectory("/", fs::path(KESTRO_SOURCE_DIR) / "content");
    }

    // The Java program reads its arguments by position, so their order must match its main method.
    // The mode picks the tour to run.
    JavaRun Tour(const std::string& mode) {
        const fs::path source = KESTRO_SOURCE_DIR;
        return RunJavaPlayer(
            KESTRO_LIBRARY, "com.kestro.playertest.PlayerTour",
            {mode, server_.baseUrl(), server_.caFile().string(), data_.path().string(),
             (source / "content" / "packaged").string(), (source / "content" / "camera.jpg").string()});
    }

    JavaRun Surface(const std::string& library, int width, int height) {
        const fs::path source = KESTRO_SOURCE_DIR;
        // The folder is there before the program saves its pictures. An existing one is accepted,
        // which matters when one test calls this several times with the same data folder.
        fs::create_directories(data_.path() / "frames");
        return RunJavaPlayer(library, "com.kestro.playertest.SurfaceTour",
                             {server_.baseUrl(), server_.caFile().string(), (data_.path() / "data").string(),
                              (source / "content" / "packaged").string(), (source / "content" / "camera.jpg").string(),
                              (data_.path() / "frames").string(), std::to_string(width), std::to_string(height)});
    }

    kestro::content::ContentServer server_{kestro::content::ContentServer::Options{}};
    kestro::test::TempDir data_;
};

TEST_F(JavaPlayer, ThePortalTourReachesTheHostsListenerAndAnalytics) {
    const auto run = Tour("portal");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PASS"), std::string::npos) << run.output;
    // A JVM can still exit with 0 when a thread other than the main one dies of an exception, so
    // the output is searched as well.
    EXPECT_EQ(run.output.find("Exception in thread"), std::string::npos) << run.output;
    // The server's own count shows that the configuration was really fetched over the network.
    EXPECT_GE(server_.CountRequests("/portal/config.json"), 1);
    EXPECT_TRUE(fs::exists(data_.path() / "gallery")) << "the gallery file lies in the module's data directory";
}

TEST_F(JavaPlayer, TheHuntStartsAndBackHandsControlBackThroughTheHostsExecutor) {
    const auto run = Tour("hunt");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PASS"), std::string::npos) << run.output;
    // The hunt reads a different configuration from the portal, so this also shows that the right
    // tour was started.
    EXPECT_GE(server_.CountRequests("/program/config.json"), 1);
}

TEST_F(JavaPlayer, MisuseAndBadArgumentsThrowWhatAndroidCodeExpects) {
    // This program gets no server address: it needs only a data folder and the packaged files.
    const auto run = RunJavaPlayer(
        KESTRO_LIBRARY, "com.kestro.playertest.DoorRules",
        {data_.path().string(), (fs::path(KESTRO_SOURCE_DIR) / "content" / "packaged").string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PASS"), std::string::npos) << run.output;
}

TEST_F(JavaPlayer, EveryTextCrossesTheDoorAsUtf8) {
    // Run here for the values it leaves in the data folder, which are then read back natively. If
    // the run fails there is nothing to compare, hence the assertion that follows.
    const auto run = RunJavaPlayer(
        KESTRO_LIBRARY, "com.kestro.playertest.DoorRules",
        {data_.path().string(), (fs::path(KESTRO_SOURCE_DIR) / "content" / "packaged").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    auto store = backends::storage::OpenDataDirectoryStore(data_.path(), &error);
    ASSERT_TRUE(store) << error;
    // The expected bytes are standard UTF-8. JNI's modified form would write the character beyond
    // the basic plane as two three-byte surrogates, and the zero character as two bytes. A
    // surrogate without its partner becomes U+FFFD, the bytes EF BF BD. The literals are split
    // before "b" because it would otherwise be read as another hex digit, and the text with a zero
    // gives its length so that it does not end there.
    const struct {
        const char* key;
        std::string bytes;
    } table[] = {
        {"text_astral",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"text_lone_high",
         "a\xEF\xBF\xBD"
         "b"},
        {"text_lone_low", "\xEF\xBF\xBDz"},
        {"text_nul", std::string("a\0b", 3)},
        {"text_empty", ""},
        {"text_bmp", "\xC3\xA9\xE4\xB8\xAD"},
    };
    for (const auto& row : table) {
        EXPECT_TRUE(store->HasKey(row.key)) << row.key;
        // The fallback differs from every expected value, so a missing text cannot pass for the
        // empty one.
        EXPECT_EQ(store->GetString(row.key, "absent"), row.bytes) << row.key;
    }
    // Here the key itself holds the character, so names are shown to cross the door the same way
    // as values.
    EXPECT_EQ(store->GetInt("name_\xF0\x9F\x8F\x86", -1), 7) << "a name outside the basic plane";
}

// Distinct colours in a frame: a frame of one or two colours drew nothing of the scene.
std::size_t Colours(const engine::Texture& frame) {
    std::set<std::uint32_t> colours;
    const auto& pixels = frame.pixels();
    // Pixels take four bytes, so a step of 28 looks at every seventh one. Counting stops at 1000
    // colours, far more than the test asks for.
    for (std::size_t i = 0; i + 3 < pixels.size() && colours.size() < 1000; i += 4 * 7)
        colours.insert(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16);
    return colours.size();
}

TEST_F(JavaPlayer, TheDesktopLibraryDrawsOnTheSurfaceAcrossItsLossAndAPause) {
    // All three sizes share one data folder, so later runs start with what earlier ones stored and
    // write their pictures under the same names.
    for (const auto& [width, height] : {std::pair{720, 1280}, {1080, 2400}, {1536, 2048}}) {
        const auto run = Surface(KESTRO_DESKTOP_LIBRARY, width, height);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        EXPECT_NE(run.output.find("log: 4 Drawing offscreen at " + size), std::string::npos) << run.output;
        for (const char* name : {"first.png", "second.png"}) {
            std::string error;
            // Decoding the saved picture gives its real size, which must match the surface and not
            // just the size named in the log.
            auto frame = backends::graphics::LoadImageFile(data_.path() / "frames" / name, &error);
            ASSERT_TRUE(frame) << size << " " << name << ": " << error << "\n" << run.output;
            EXPECT_EQ(frame->width(), width) << name;
            EXPECT_EQ(frame->height(), height) << name;
            EXPECT_GT(Colours(*frame), 20u) << size << " " << name << " shows the camera picture and the scene";
        }
    }
}

TEST_F(JavaPlayer, ThePhoneLibrarySaysItCannotDrawHereAndRunsOn) {
    // The same program and arguments as in the drawing test, but with the phone's library. The
    // exit code must still be 0: having no drawing backend is logged and does not end the run.
    const auto run = Surface(KESTRO_LIBRARY, 720, 1280);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("log: 5 The host's surface cannot be drawn on: this build of the library has no "
                              "drawing backend for this platform"),
              std::string::npos)
        << run.output;
    // The program itself reports that no picture was saved, so the host learns of it too.
    EXPECT_NE(run.output.find("first frame saved: false"), std::string::npos) << run.output;
}

}  // namespace

}  // namespace kestro::test
