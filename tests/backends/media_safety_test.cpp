/*
 * Plays clips and playlists through a whole test world and checks which addresses the video player
 * opens and what it logs for those it refuses. The fixture encodes a short segment, serves it from
 * three HTTPS servers that differ in their certificates, and starts a world that trusts two of
 * their CAs. PlayUntilSettled creates a player, counts its events and ticks the world until the
 * player is prepared or fails. Those counters belong to the fixture, so a test that plays more
 * than once must reset them in between.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "content_server/content_server.h"
#include "content_server/throwaway_ca.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/media/video_player.h"
#include "support/safety_deadline.h"
#include "support/test_world.h"

namespace kestro::test {

// Hostile media: addresses and streams a server document can name. Each must be refused with
// its reason in the player's log line, and the video must never start.
namespace {

using namespace engine;
using platform::HttpClientOptions;
using platform::HttpRequestOptions;
using platform::VideoPlayer;
namespace fs = std::filesystem;

std::vector<unsigned char> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a complete HLS playlist with one segment of one second. The end marker says that no more
// segments follow, so a player does not treat it as a live stream.
std::string Playlist(const std::string& segment) {
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:1.0,\n" + segment +
           "\n#EXT-X-ENDLIST\n";
}

// The peak memory of the process so far, which Linux reports in kilobytes. It never falls, so a
// difference between two readings shows only growth beyond the earlier peak.
long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A server that speaks nothing newer than TLS 1.0, with a certificate from a CA the module
// trusts; it answers every request with the body it was given.
class Tls10Server {
public:
    Tls10Server(const kestro::content::CertificateAuthority& ca, std::string body) : body_(std::move(body)) {
        const auto issued = ca.Issue();
        context_ = SSL_CTX_new(TLS_server_method());
        // Newer OpenSSL releases disable TLS 1.0 at their default security level; level 0 lets
        // this server offer it. Minimum and maximum are then set to the same version so that
        // nothing newer can be negotiated.
        SSL_CTX_set_security_level(context_, 0);
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context_, TLS1_VERSION);
        SSL_CTX_set_cipher_list(context_, "DEFAULT:@SECLEVEL=0");
        // OpenSSL takes its own reference to the certificate and the key, so both stay valid after
        // the local copy is gone at the end of the constructor.
        SSL_CTX_use_certificate(context_, issued.cert.get());
        SSL_CTX_use_PrivateKey(context_, issued.key.get());
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        // Port 0 was bound, so the real number is known only after getsockname, and url() depends
        // on it.
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        // Started last, because Serve uses the context, the listening socket and the body from its
        // first connection on.
        thread_ = std::thread([this] { Serve(); });
    }
    // Shutting down the listener wakes the thread blocked in accept, which then fails and lets
    // Serve return.
    ~Tls10Server() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Must come before the context is freed, since Serve makes its sessions from it.
        thread_.join();
        SSL_CTX_free(context_);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/clip.ts"; }
    int handshakes() const { return handshakes_; }

private:
    // Handles one connection at a time on the server's thread until accept fails, which is its
    // only way out.
    void Serve() {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            SSL* ssl = SSL_new(context_);
            SSL_set_fd(ssl, connection);
            // Only a completed handshake returns 1. A client that turns down the protocol version
            // leaves the count as it was, and its connection is just closed.
            if (SSL_accept(ssl) == 1) {
                ++handshakes_;
                char request[4096];
                // The request is read but not looked at: every path gets the same body.
                SSL_read(ssl, request, sizeof request);
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: " +
                                           std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
                SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(connection);
        }
    }
    std::string body_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the server thread increments it while the test thread reads it.
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

// What the module's HTTP client answers for the address: media must be refused the same way.
std::string HttpClientError(const std::string& url, const fs::path& caFile) {
    HttpClientOptions options;
    options.caBundlePath = caFile.string();
    auto client = backends::http::MakeCurlHttpClient(options);
    HttpRequestOptions get;
    get.url = url;
    auto request = client->Send(get);
    for (const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
         !request->isDone() && std::chrono::steady_clock::now() < end;) {
        // This client belongs to no world, so the helper polls it itself until the request is done
        // or the deadline passes.
        client->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return request->error();
}

class MediaSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Needs the ffmpeg program on the path. It encodes ten frames of a test picture, one
        // second at 10 frames a second, as an MPEG transport stream that works both alone and as a
        // playlist segment.
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mpegts '" +
            (files.path() / "seg0.ts").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        segment = Bytes(files.path() / "seg0.ts");
        for (kestro::content::ContentServer* server : {&trusted, &untrusted, &wrongHost})
            server->ServeBytes("/seg0.ts", segment, "video/mp2t");
        // The module trusts the CAs of the trusted and the wrong-host servers, not the untrusted one.
        std::ofstream(bundle) << Text(trusted.caFile()) << Text(wrongHost.caFile());
        // Comes after the bundle is written, because the world is given that file as its CA list.
        StartWorld();
    }

    void StartWorld(std::vector<std::string> takenAsPublic = {}) {
        // Ends the old world before the new one is built. Players returned earlier belong to its
        // scene, so references to them must not be used after this call.
        world.reset();
        kestro::test::TestWorld::Options options;
        options.caFile = bundle;
        options.takenAsPublic = std::move(takenAsPublic);
        world = std::make_unique<kestro::test::TestWorld>(options);
        // An empty scene is enough: it only gives the players something to be attached to.
        world->engine().RegisterScene(0, "video", [](Scene&) {});
        world->engine().LoadSceneNow(0);
    }

    // Plays the address until the player is prepared or reports an error.
    VideoPlayer& PlayUntilSettled(const std::string& url, bool namedByPublicDocument = false) {
        auto& player = world->engine().activeScene()->CreateGameObject("Screen").AttachComponent<VideoPlayer>();
        player.url = url;
        player.namedByPublicDocument = namedByPublicDocument;
        // Both listeners are added before Play, so no event can be missed.
        player.started.Add([this](VideoPlayer&) { ++starts; });
        player.playbackFailed.Add([this](VideoPlayer&, const std::string&) { ++errors; });
        player.Play();
        // The probe runs on a worker thread: frames with a real pause until it answers.
        const auto end = std::chrono::steady_clock::now() + kSafetyDeadline;
        // Leaves at once if errors is not zero, so a count left over from an earlier play would
        // end the wait before the new player has settled.
        while (errors == 0 && !player.isPrepared() && std::chrono::steady_clock::now() < end) {
            world->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Further frames after the outcome, so that a late start or a second error is still
        // counted.
        world->TickFor(0.2);
        return player;
    }

    // Declared before bundle, whose initial value uses this folder's path. Members are destroyed
    // in reverse order, so the world goes before the servers and the files.
    kestro::test::TempDir files;
    kestro::content::ContentServer trusted;
    kestro::content::ContentServer untrusted;
    kestro::content::ContentServer wrongHost{{.dnsNames = {"elsewhere.test"}, .includeLoopbackIp = false}};
    const fs::path bundle = files.path() / "bundle.pem";
    std::vector<unsigned char> segment;
    std::unique_ptr<kestro::test::TestWorld> world;
    int starts = 0;
    int errors = 0;
};

// Shows that the segment, the playlist and the trusted CA work together, so the refusals in the
// other tests cannot come from a broken setup.
TEST_F(MediaSafetyTest, APlaylistOnATrustedServerPlaysItsSegmentFromThere) {
    trusted.ServeText("/list.m3u8", Playlist(trusted.baseUrl() + "/seg0.ts"), 200, "application/vnd.apple.mpegurl");
    VideoPlayer& player = PlayUntilSettled(trusted.baseUrl() + "/list.m3u8");
    EXPECT_TRUE(player.isPrepared());
    EXPECT_EQ(player.width(), 64);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(errors, 0);
}

TEST_F(MediaSafetyTest, HostileAddressesAndStreamsAreRefusedWithTheirReason) {
    const fs::path outside = files.path() / "outside";
    fs::create_directories(outside);
    // A copy of the playable segment, so that a refusal cannot be explained by a missing or
    // damaged file.
    fs::copy_file(files.path() / "seg0.ts", outside / "secret.ts");
    // The header announces 16000 by 16000 pixels but only 4096 bytes follow. A full 4:2:0 frame
    // would take 16000 * 16000 * 1.5 = 384,000,000 bytes, so the size has to be refused from the
    // header, before a frame is allocated.
    std::ofstream(outside / "huge.y4m", std::ios::binary) << "YUV4MPEG2 W16000 H16000 F10:1 Ip A1:1 C420jpeg\nFRAME\n"
                                                          << std::string(4096, '\x10');
    trusted.ServeBytes("/huge.y4m", Bytes(outside / "huge.y4m"), "video/x-yuv4mpeg");
    const std::string untrustedSegment = untrusted.baseUrl() + "/seg0.ts";
    const std::string wrongHostSegment = wrongHost.baseUrl() + "/seg0.ts";
    const std::string httpSegment = "http://127.0.0.1:" + std::to_string(trusted.port()) + "/seg0.ts";
    const std::string localSegment = (outside / "secret.ts").string();
    trusted.ServeText("/untrusted.m3u8", Playlist(untrustedSegment));
    trusted.ServeText("/wrong-host.m3u8", Playlist(wrongHostSegment));
    trusted.ServeText("/http.m3u8", Playlist(httpSegment));
    // A bare path in a playlist is a path on the playlist's own server; a file address is local.
    trusted.ServeText("/local.m3u8", Playlist("file://" + localSegment));
    // The first address is https on a trusted server; only the target of the redirect is plain
    // http.
    trusted.ServeRedirect("/moved.ts", httpSegment);

    struct Case {
        std::string name, url, reason;
    };
    const Case cases[] = {
        {"segment on an untrusted CA's server", trusted.baseUrl() + "/untrusted.m3u8",
         "cannot fetch " + untrustedSegment + ": SSL certificate problem"},
        {"segment on a server for another host", trusted.baseUrl() + "/wrong-host.m3u8",
         "cannot fetch " + wrongHostSegment + ": SSL: no alternative certificate subject name matches"},
        {"segment over plain http", trusted.baseUrl() + "/http.m3u8", "unsupported address scheme in " + httpSegment},
        {"segment from a local file", trusted.baseUrl() + "/local.m3u8", "refused local file file://" + localSegment},
        {"video on an untrusted CA's server", untrustedSegment,
         "cannot fetch " + untrustedSegment + ": SSL certificate problem"},
        {"video over plain http", httpSegment, "unsupported address scheme in " + httpSegment},
        {"video that redirects to plain http", trusted.baseUrl() + "/moved.ts",
         "cannot fetch " + trusted.baseUrl() +
             "/moved.ts: Refused redirect: plain http is not allowed: " + httpSegment},
        {"local file by path", localSegment, "refused local file " + localSegment},
        {"local file by file address", "file://" + localSegment, "refused local file file://" + localSegment},
        {"standard input", "/proc/self/fd/0", "refused local file /proc/self/fd/0"},
        {"a name that climbs out of the packaged files", "../outside/secret.ts", "refused local file ../outside"},
        {"a 16000x16000 picture", trusted.baseUrl() + "/huge.y4m",
         "video frame 16000x16000 is larger than the limit of 4096 pixels a side (video_max_frame_side)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is shared by all cases, so the counters and the log are cleared to keep one
        // case's outcome out of the next.
        starts = errors = 0;
        world->log().Clear();
        const long peakBefore = PeakResidentKb();
        VideoPlayer& player = PlayUntilSettled(c.url);
        EXPECT_FALSE(player.isPrepared());
        EXPECT_EQ(starts, 0) << "the video must not start";
        EXPECT_EQ(errors, 1);
        // Each reason is only the start of what may follow, hence the prefix match; the address in
        // the line is the one given to the player, not that of the segment.
        const std::string line = "VideoPlayer: cannot open " + c.url + ": " + c.reason;
        EXPECT_TRUE(world->log().ContainsPrefix(line)) << "expected a line starting with: " << line;
        // 64 * 1024 kilobytes are 64 MiB, far below the 384 MB that one announced picture would
        // need.
        EXPECT_LT(PeakResidentKb() - peakBefore, 64 * 1024) << "no large allocation";
    }
    // Covers both the playlist segment and the direct address: the certificate check fails before
    // any HTTP request is sent.
    EXPECT_EQ(untrusted.CountRequests("/seg0.ts"), 0) << "no request reached the untrusted server";
}

// The local-address rule of pictures holds for clips: a clip named by a document from a public
// address, and a segment named by a playlist from one, never reach a local address.
TEST_F(MediaSafetyTest, LocalAddressesNamedFromAPublicAddressAreRefusedByTheRuleOfPictures) {
    const auto refusal = [](const std::string& url, const std::string& ip) {
        return "Refused: " + url + " (named by a document from a public address) leads to the local address " + ip +
               ", and a request that began at a public address never reaches loopback, link-local or private "
               "addresses";
    };
    const std::string clip = trusted.baseUrl() + "/seg0.ts";
    // Same server and segment that play in the first test; the flag alone turns the loopback
    // address into a refusal.
    VideoPlayer& named = PlayUntilSettled(clip, true);
    EXPECT_FALSE(named.isPrepared());
    EXPECT_TRUE(world->log().Contains("HTTP: " + refusal(clip, "127.0.0.1")));
    EXPECT_TRUE(world->log().Contains("VideoPlayer: cannot open " + clip + ": cannot fetch " + clip + ": " +
                                      refusal(clip, "127.0.0.1")));
    EXPECT_EQ(trusted.CountRequests("/seg0.ts"), 0);

    StartWorld({"127.0.0.1"});
    const std::string localSegment = "https://127.0.0.2:" + std::to_string(trusted.port()) + "/seg0.ts";
    trusted.ServeText("/public.m3u8", Playlist(localSegment));
    // The refusal above left errors at 1, which would end the next wait immediately.
    starts = errors = 0;
    VideoPlayer& list = PlayUntilSettled(trusted.baseUrl() + "/public.m3u8");
    EXPECT_FALSE(list.isPrepared());
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(world->log().Contains("VideoPlayer: cannot open " + trusted.baseUrl() + "/public.m3u8: cannot fetch " +
                                      localSegment + ": " + refusal(localSegment, "127.0.0.2")))
        << ::testing::PrintToString(world->log().Texts());
    EXPECT_EQ(trusted.CountRequests("/public.m3u8"), 1) << "the playlist's own server is taken as public";
}

TEST_F(MediaSafetyTest, AServerOfferingOnlyTls10IsRefusedAsTheHttpClientRefusesIt) {
    kestro::content::CertificateAuthority ca("Old TLS CA");
    // Serves a playable segment, so a client that accepted the old protocol would get a real
    // video.
    Tls10Server server(ca, std::string(segment.begin(), segment.end()));
    // Adds this server's CA to the bundle, so that the protocol version and not the certificate is
    // the ground for refusal. The world is then rebuilt with the longer file.
    std::ofstream(bundle, std::ios::app) << ca.pem();
    StartWorld();

    const std::string refusal = HttpClientError(server.url(), bundle);
    // Stops here if there is no error text, since an empty one would make the log check below pass
    // without comparing the reason.
    ASSERT_FALSE(refusal.empty()) << "the HTTP client refuses TLS 1.0";
    VideoPlayer& player = PlayUntilSettled(server.url());
    EXPECT_FALSE(player.isPrepared());
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(world->log().Contains("VideoPlayer: cannot open " + server.url() + ": cannot fetch " + server.url() +
                                      ": " + refusal));
    // Counts both attempts, the HTTP client's and the player's.
    EXPECT_EQ(server.handshakes(), 0) << "no TLS 1.0 session was made";
}

}  // namespace

}  // namespace kestro::test
