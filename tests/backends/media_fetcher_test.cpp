/*
 * Checks that video clips are downloaded once and held in memory for all who read them, up to a
 * byte limit. A local content server counts the requests per path, and those counts show whether a
 * clip came from memory or over the network. In the first test a probe and several decoders share
 * one fetcher through their options; the second drives a fetcher directly. Its steps depend on
 * each other, since each fetch changes what is held and which clip is oldest.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "content_server/content_server.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/media/media_fetcher.h"
#include "kestro/backends/media/video_frame_decoder.h"
#include "kestro/platform/media/media_probe.h"
#include "support/safety_deadline.h"

namespace kestro::test {

namespace {

using backends::http::MakeCurlHttpClient;
using backends::media::MakeFfmpegMediaProbe;
using backends::media::MediaFetcher;
using backends::media::MediaProbeOptions;
using backends::media::SharingFetches;
using backends::media::VideoFrameDecoder;
using platform::HttpClientOptions;
using platform::HttpErrorKind;
using platform::MediaInfo;
using platform::MediaProbe;

const std::filesystem::path kClips = std::filesystem::path(KESTRO_SOURCE_DIR) / "tests/support/media";
constexpr auto kTimeout = kSafetyDeadline;

std::vector<unsigned char> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls until the worker has answered or the deadline passes, then returns whatever info is there,
// so callers check ok themselves.
MediaInfo Wait(const std::shared_ptr<MediaProbe::Pending>& pending) {
    const auto end = std::chrono::steady_clock::now() + kTimeout;
    while (!pending->ready() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return pending->info();
}

TEST(MediaFetcherTest, TheProbeAndEveryDecoderOfAClipShareOneTransfer) {
    kestro::content::ContentServer server;
    server.ServeBytes("/a.mp4", Bytes(kClips / "sound_320x180_2s.mp4"), "video/mp4");
    server.ServeBytes("/b.mp4", Bytes(kClips / "silent_64x48_1s.mp4"), "video/mp4");
    MediaProbeOptions options;
    options.caFile = server.caFile().string();
    // Must come before the probe and the decoders are made: they share transfers only because they
    // all receive these options, with the same fetcher inside.
    options = SharingFetches(options);
    auto probe = MakeFfmpegMediaProbe(options);

    const std::string a = server.baseUrl() + "/a.mp4";
    ASSERT_TRUE(Wait(probe->Probe(a, false)).ok);
    ASSERT_TRUE(Wait(probe->Probe(a, false)).ok) << "prepared again";
    for (int surface = 0; surface < 2; ++surface) {
        // Each round builds a new decoder, so its bytes must come from the shared fetcher and not
        // from an earlier decoder.
        VideoFrameDecoder decoder(a, false, options);
        ASSERT_TRUE(decoder.FrameAt(1.5, true)) << decoder.error();
        ASSERT_TRUE(decoder.FrameAt(0.0, true)) << "a loop back seeks in the bytes already held";
    }
    EXPECT_EQ(server.CountRequests("/a.mp4"), 1);

    const MediaInfo b = Wait(probe->Probe(server.baseUrl() + "/b.mp4", false));
    EXPECT_EQ(b.width, 64) << "another clip is its own transfer";
    EXPECT_EQ(server.CountRequests("/b.mp4"), 1);
    // One transfer for each of the two clips, however many readers they had.
    EXPECT_EQ(options.fetcher->transfers(), 2);
}

TEST(MediaFetcherTest, FailuresAreNotKeptAndPastTheLimitOnlyClipsNoLongerReadAreLetGo) {
    kestro::content::ContentServer server;
    server.ServeText("/late.mp4", "", 404);
    server.ServeBytes("/one.bin", std::vector<unsigned char>(600, 1), "application/octet-stream");
    server.ServeBytes("/two.bin", std::vector<unsigned char>(600, 2), "application/octet-stream");
    HttpClientOptions client;
    client.caBundlePath = server.caFile().string();
    // A limit of 1000 bytes holds one clip of 600 but not two.
    MediaFetcher fetcher(MakeCurlHttpClient(client), 1000);
    const auto fetch = [&](const std::string& path) {
        return fetcher.Fetch(server.baseUrl() + path, true, false, kTimeout, {});
    };

    EXPECT_EQ(fetch("/late.mp4").error, "404 Not Found");
    server.ServeBytes("/late.mp4", std::vector<unsigned char>(10, 3), "video/mp4");
    EXPECT_EQ(fetch("/late.mp4").bytes->size(), 10u) << "a failed fetch is tried again";

    const std::string overLimit =
        "the clip's 600 bytes would take the clips in memory to 1200 bytes, past their limit of 1000 "
        "(max_kept_video_bytes)";
    {
        // Past the limit, the oldest clip nobody reads ("late") goes; "one" is read, so it stays,
        // and "two", which would take the clips in use past the limit, fails and is not held.
        const auto reading = fetch("/one.bin").bytes;
        // Held so far are "late" with 10 bytes and "one" with 600. Dropping "late" still leaves
        // 600 + 600 = 1200, which is why the message names 1200 and not 1210.
        const auto refused = fetch("/two.bin");
        EXPECT_FALSE(refused.bytes);
        EXPECT_EQ(refused.errorKind, HttpErrorKind::BodyLimit);
        EXPECT_EQ(refused.error, overLimit);
        fetch("/one.bin");
        EXPECT_EQ(server.CountRequests("/one.bin"), 1);
        // The refused fetch must not disturb bytes that a reader still holds.
        EXPECT_EQ(*reading, std::vector<std::uint8_t>(600, 1));
    }
    fetch("/late.mp4");
    // The 404, the first success and this fetch make three requests.
    EXPECT_EQ(server.CountRequests("/late.mp4"), 3) << "let go, so fetched again";

    // Read by nobody now, "one" goes to make room for "two", which is kept and read; "three"
    // then finds no room.
    const auto two = fetch("/two.bin").bytes;
    ASSERT_TRUE(two);
    server.ServeBytes("/three.bin", std::vector<unsigned char>(600, 4), "application/octet-stream");
    EXPECT_EQ(fetch("/three.bin").error, overLimit);
    fetch("/two.bin");
    // The refused fetch and the kept one make two requests; the last call was answered from
    // memory.
    EXPECT_EQ(server.CountRequests("/two.bin"), 2);
    fetch("/one.bin");
    // Only the request count matters here, as "two" is still being read and leaves no room for
    // another 600 bytes.
    EXPECT_EQ(server.CountRequests("/one.bin"), 2);
}

}  // namespace

}  // namespace kestro::test
