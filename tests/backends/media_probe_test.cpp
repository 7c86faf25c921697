/*
 * Runs the FFmpeg media probe against real clips, broken input and servers that fail, and checks
 * the size, duration, audio flag or error it reports. A probe answers through a pending object
 * filled in by a worker thread, so most tests go through ProbeNow, which makes a probe, starts it
 * and waits in real time. The last test drives the probe by hand, because it destroys the probe
 * while work is still running.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "content_server/content_server.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/platform/media/media_probe.h"
#include "support/safety_deadline.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using backends::media::MediaProbeOptions;
using platform::MediaInfo;
using platform::MediaProbe;

const std::filesystem::path kClips = std::filesystem::path(KESTRO_SOURCE_DIR) / "tests/support/media";

// Waits in real time for the worker thread, at most `limit`; the probe's own timeouts must end
// every probe well before that.
MediaInfo Wait(const std::shared_ptr<MediaProbe::Pending>& pending, std::chrono::seconds limit = kSafetyDeadline) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pending->ready() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // EXPECT rather than ASSERT, since a fatal GoogleTest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(pending->ready()) << "the probe did not finish";
    return pending->info();
}

MediaProbeOptions PackagedIn(const std::filesystem::path& folder) {
    MediaProbeOptions options;
    options.packagedFolder = folder;
    return options;
}

// Local clips are played from the packaged folder only: by default the test clips' folder.
MediaInfo ProbeNow(const std::string& url, MediaProbeOptions options = {}) {
    // Fills in the default only when the caller gave no folder, so a test can point the probe at
    // its own directory.
    if (options.packagedFolder.empty()) options.packagedFolder = kClips;
    auto probe = backends::media::MakeFfmpegMediaProbe(std::move(options));
    // The result is returned by value, so it outlives the probe, which is destroyed on leaving
    // this function.
    return Wait(probe->Probe(url, false));
}

std::vector<unsigned char> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loopback port on which nothing listens.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one on bind. getsockname then reads the
    // choice back, and closing the socket leaves that port without a listener.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order and must be converted before it goes into an
    // address.
    return ntohs(address.sin_port);
}

TEST(MediaProbeTest, ReportsTheRealSizeDurationAndAudioOfClips) {
    struct Case {
        std::string url;
        int width, height;
        double duration;
        bool hasAudio;
    };
    const auto silent = kClips / "silent_64x48_1s.mp4";
    const auto sound = kClips / "sound_320x180_2s.mp4";
    const Case cases[] = {
        {silent.string(), 64, 48, 1.0, false},
        {sound.string(), 320, 180, 2.0, true},
        {"file://" + sound.string(), 320, 180, 2.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const MediaInfo info = ProbeNow(c.url);
        ASSERT_TRUE(info.ok) << info.error;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        // Durations may differ by 0.05 seconds, so the two-second clip passes from 1.95 to 2.05.
        EXPECT_NEAR(info.duration, c.duration, 0.05);
        EXPECT_EQ(info.hasAudio, c.hasAudio);
        EXPECT_EQ(info.error, "");
    }
}

TEST(MediaProbeTest, FileAddressesArePercentDecoded) {
    kestro::test::TempDir dir;
    // The name on disk holds a real space. Without decoding, the probe would look for
    // "my%20clip.mp4", which does not exist.
    std::filesystem::copy_file(kClips / "silent_64x48_1s.mp4", dir.path() / "my clip.mp4");
    const MediaInfo info = ProbeNow("file://" + dir.path().string() + "/my%20clip.mp4", PackagedIn(dir.path()));
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.width, 64);
}

TEST(MediaProbeTest, UnopenableMediaFailsWithAReadableError) {
    kestro::test::TempDir dir;
    const auto garbage = dir.path() / "garbage.mp4";
    // The file exists and can be read, so the failure has to come from its contents.
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a') << "not a movie";
    // This path is never created: the error about a missing file shows that the whole text was
    // taken as a file name.
    const auto colon = dir.path() / "concat:clip.mp4";
    struct Case {
        std::string url;
        std::string error;  // expected at the start of the error
    };
    const Case cases[] = {
        {(dir.path() / "missing.mp4").string(), "No such file or directory"},
        {garbage.string(), "Invalid data found when processing input"},
        // A colon in a plain path never selects one of FFmpeg's other protocols.
        {colon.string(), "No such file or directory"},
        {"", "empty address"},
        {"rtsp://127.0.0.1/stream", "unsupported address scheme"},
        {"http://127.0.0.1/clip.mp4", "unsupported address scheme"},
        {"file:relative.mp4://x", "unsupported file address"},
        {(kClips / "silent_64x48_1s.mp4").string(), "refused local file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The temporary folder is the packaged one here, which puts the valid clip in kClips
        // outside it and makes the last case a refusal.
        const MediaInfo info = ProbeNow(c.url, PackagedIn(dir.path()));
        EXPECT_FALSE(info.ok);
        // Compares only as many characters as the case gives, so any detail after the expected
        // start is ignored.
        EXPECT_EQ(info.error.substr(0, c.error.size()), c.error) << info.error;
        EXPECT_EQ(info.width, 0);
        EXPECT_EQ(info.duration, 0.0);
    }
}

TEST(MediaProbeTest, HttpsMediaIsProbedOnlyFromAServerWithATrustedCertificate) {
    kestro::content::ContentServer server;
    server.ServeBytes("/clip.mp4", Bytes(kClips / "sound_320x180_2s.mp4"), "video/mp4");
    const std::string url = server.baseUrl() + "/clip.mp4";

    MediaProbeOptions trusting;
    trusting.caFile = server.caFile().string();
    const MediaInfo trusted = ProbeNow(url, trusting);
    ASSERT_TRUE(trusted.ok) << trusted.error;
    EXPECT_EQ(trusted.width, 320);
    EXPECT_EQ(trusted.height, 180);
    EXPECT_NEAR(trusted.duration, 2.0, 0.05);

    // The system store does not hold the test CA: the certificate must be refused.
    const MediaInfo untrusted = ProbeNow(url);
    // Same server and same address as above; only the missing caFile makes the difference.
    EXPECT_FALSE(untrusted.ok);
    EXPECT_NE(untrusted.error.find("SSL certificate problem"), std::string::npos) << untrusted.error;
}

TEST(MediaProbeTest, DeadServersEndTheProbeWithinTheTimeout) {
    kestro::content::ContentServer server;
    kestro::content::Response silent;
    silent.neverAnswer = true;
    server.Serve("/silent.mp4", silent);
    MediaProbeOptions options;
    options.caFile = server.caFile().string();
    // Keeps the silent server's case short. The closed port fails on connecting, while the silent
    // server accepts the request and never replies.
    options.ioTimeoutSeconds = 1;
    const std::string urls[] = {
        "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/clip.mp4",
        server.baseUrl() + "/silent.mp4",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        const MediaInfo info = ProbeNow(url, options);
        EXPECT_FALSE(info.ok);
        EXPECT_FALSE(info.error.empty());
    }
}

TEST(MediaProbeTest, DestroyingTheProbeEndsProbesStillRunning) {
    kestro::content::ContentServer server;
    kestro::content::Response silent;
    silent.neverAnswer = true;
    server.Serve("/silent.mp4", silent);
    MediaProbeOptions options;
    options.caFile = server.caFile().string();
    // Long enough that the destruction below, not the timeout, is meant to end the probe.
    options.ioTimeoutSeconds = 60;
    auto probe = backends::media::MakeFfmpegMediaProbe(options);
    auto pending = probe->Probe(server.baseUrl() + "/silent.mp4", false);
    // Waits until the request has reached the server, so that the probe is destroyed in the middle
    // of a transfer and not before it began.
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
         server.CountRequests("/silent.mp4") == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(server.CountRequests("/silent.mp4"), 1);
    EXPECT_FALSE(pending->ready());
    probe.reset();
    // No waiting here: once the destructor returns, the pending object must already be settled. It
    // stays valid because the test shares its ownership.
    ASSERT_TRUE(pending->ready());
    EXPECT_FALSE(pending->info().ok);
    // The first 15 characters are exactly the length of "probe cancelled"; more text may follow.
    EXPECT_EQ(pending->info().error.substr(0, 15), "probe cancelled");
}

}  // namespace

}  // namespace kestro::test
