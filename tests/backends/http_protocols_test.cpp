// The HTTP client's rules over both protocols: the built-in content server speaks HTTP/1.1,
// Debian's nginx HTTP/2. Each case runs against both, serving the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "content_server/content_server.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/http_client.h"
#include "support/http2_server.h"
#include "support/safety_deadline.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;
using platform::HttpClient;
using platform::HttpErrorKind;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using platform::HttpResult;

// Redirects: to a file, to plain http, to itself.
const char* kNginxConfig = R"(
    absolute_redirect off;
    location = /moved { return 302 /doc.json; }
    location = /to-plain { return 302 http://127.0.0.1:$server_port/doc.json; }
    location = /loop { return 302 /loop; }
)";

// Requests move on only when Poll() is called, so each round polls first and then tests the
// condition; even a condition that already holds costs one poll. The deadline is looked at last,
// so the round that crosses it still counts. A timeout comes back as false, for the caller to turn
// into a test failure.
bool PollUntil(HttpClient& client, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    for (;;) {
        client.Poll();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

HttpRequestOptions Get(std::string url) {
    HttpRequestOptions options;
    options.url = std::move(url);
    return options;
}

enum class Protocol { Http1, Http2 };

// One origin of either kind, with the same files and redirects.
class Origin {
public:
    explicit Origin(Protocol protocol) : protocol_(protocol) {
        std::vector<unsigned char> big(5000);
        // Every byte is below 251 and so fits its cast: bytes 0, 1 and 2 are 0, 138 and 25. As 251
        // is prime, the pattern repeats only after 251 bytes.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7919 % 251);
        if (protocol == Protocol::Http2) {
            // nginx takes its redirects from the configuration, so only the two files are served
            // here; the HTTP/1.1 branch below has to register the same three redirects itself.
            h2_ = std::make_unique<Http2Server>(kNginxConfig);
            h2_->ServeText("/doc.json", R"({"a":1})");
            h2_->ServeText("/big.bin", std::string(big.begin(), big.end()));
            return;
        }
        h1_ = std::make_unique<content::ContentServer>();
        h1_->ServeText("/doc.json", R"({"a":1})");
        h1_->ServeBytes("/big.bin", big, "application/octet-stream");
        h1_->ServeRedirect("/moved", "/doc.json");
        h1_->ServeRedirect("/to-plain", "http://127.0.0.1:" + std::to_string(h1_->port()) + "/doc.json");
        h1_->ServeRedirect("/loop", "/loop");
    }

    bool running() const { return !h2_ || h2_->running(); }
    std::string why() const { return h2_ ? h2_->why() : ""; }
    std::string url(const std::string& path) const { return (h2_ ? h2_->baseUrl() : h1_->baseUrl()) + path; }
    std::string caFile() const { return (h2_ ? h2_->caFile() : h1_->caFile()).string(); }

    std::unique_ptr<HttpClient> Client() const {
        platform::HttpClientOptions options;
        options.caBundlePath = caFile();
        return backends::http::MakeCurlHttpClient(options);
    }

    // How often the server answered path; waits for the log of nginx to hold at least `atLeast`.
    int Count(const std::string& path, std::size_t atLeast = 0) const {
        // The built-in server's own count is read at once and atLeast plays no part. On either
        // side a query isn't part of the path: /doc.json?after counts as /doc.json.
        if (!h2_) return h1_->CountRequests(path);
        const auto requests = h2_->WaitForRequests(atLeast);
        return static_cast<int>(
            std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.path == path; }));
    }

    Http2Server* h2() const { return h2_.get(); }

private:
    Protocol protocol_;
    // The constructor fills exactly one of these two, and the methods choose by whether h2_ is
    // set.
    std::unique_ptr<content::ContentServer> h1_;
    std::unique_ptr<Http2Server> h2_;
};

class BothProtocols : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override { ASSERT_TRUE(origin.running()) << origin.why(); }
    // Settings are shared by the whole process; without this a limit set by one test would still
    // hold for the clients of the next.
    void TearDown() override { engine::Settings::Current().Clear(); }

    // Order matters: client is built from origin and is destroyed before it. Both exist before the
    // test body runs, so a setting made in the body comes too late for this client.
    Origin origin{GetParam()};
    std::unique_ptr<HttpClient> client = origin.Client();
};

// Sends and polls to the end. It returns a value, so it cannot use ASSERT; after a timeout the
// caller gets the unfinished request along with a recorded failure.
std::shared_ptr<HttpRequest> Fetch(HttpClient& client, HttpRequestOptions options) {
    auto request = client.Send(std::move(options));
    EXPECT_TRUE(PollUntil(client, [&] { return request->isDone(); }));
    return request;
}

TEST_P(BothProtocols, AFileArrivesWithItsBody) {
    auto request = Fetch(*client, Get(origin.url("/doc.json")));
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), R"({"a":1})");
    if (origin.h2()) {
        const auto logged = origin.h2()->WaitForRequests(1);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].protocol, "HTTP/2.0");
    }
}

TEST_P(BothProtocols, RedirectsAreFollowedWithinTheRules) {
    struct Case {
        const char* path;
        HttpResult result;
        std::string error;  // empty: the file's body arrives
    };
    // The address refused for /to-plain is the origin's own with its first five characters,
    // "https", replaced by "http"; host and port stay. The redirect limit is read from a default
    // HttpPolicy because the client was made without a policy of its own.
    const Case cases[] = {
        {"/moved", HttpResult::Success, ""},
        {"/to-plain", HttpResult::Refused,
         "Refused redirect: plain http is not allowed: " + origin.url("/doc.json").replace(0, 5, "http")},
        {"/loop", HttpResult::Refused,
         "Refused redirect: more than " + std::to_string(platform::HttpPolicy{}.maxRedirects) +
             " redirects: " + origin.url("/loop")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = Fetch(*client, Get(origin.url(c.path)));
        EXPECT_EQ(request->result(), c.result);
        if (c.error.empty()) EXPECT_EQ(request->text(), R"({"a":1})");
        else EXPECT_EQ(request->error(), c.error);
    }
}

TEST_P(BothProtocols, ABodyOverItsLimitIsRefusedWithNothingOfIt) {
    // The limit has to be set before the client is made, hence a second client beside the
    // fixture's. The 5000 bytes of /big.bin are over it, and not even the first 1000 may stay in
    // the request.
    engine::Settings::Current().Set(engine::setting::kMaxDocumentBytes, "1000");
    auto limited = origin.Client();
    auto request = Fetch(*limited, Get(origin.url("/big.bin")));
    EXPECT_EQ(request->result(), HttpResult::Refused);
    EXPECT_EQ(request->errorKind(), HttpErrorKind::BodyLimit);
    EXPECT_TRUE(request->bytes().empty());
}

TEST_P(BothProtocols, AnUntrustedCertificateIsRefusedBeforeAnythingIsSent) {
    // This client is not given the origin's CA file, so verification fails during the handshake,
    // before a request could go out.
    auto untrusting = backends::http::MakeCurlHttpClient();
    auto request = Fetch(*untrusting, Get(origin.url("/doc.json")));
    EXPECT_EQ(request->errorKind(), HttpErrorKind::Tls);
    // A request that does get through gives the log something to wait for: had the untrusting one
    // been served too, the count would be two.
    auto after = Fetch(*client, Get(origin.url("/doc.json?after")));
    EXPECT_TRUE(after->succeeded()) << after->error();
    EXPECT_EQ(origin.Count("/doc.json", 1), 1) << "only the trusting client's";
}

// On HTTP/2 the later requests are streams of the first one's connection: the handler is
// still asked for each, and its refusal keeps that request from the server.
TEST_P(BothProtocols, TheCertificateHandlerIsAskedForEveryRequest) {
    // Atomics, so that the count and the switch hold whichever thread the client calls the handler
    // on.
    std::atomic<int> calls{0};
    std::atomic<bool> accept{true};
    HttpRequestOptions options = Get(origin.url("/doc.json"));
    options.certificateHandler = [&](std::span<const std::uint8_t>, const std::string&) {
        ++calls;
        return accept.load();
    };
    EXPECT_TRUE(Fetch(*client, options)->succeeded());
    EXPECT_TRUE(Fetch(*client, options)->succeeded());
    accept = false;
    // The query sets this request apart in a log but not in Count(), so if it reached the server
    // the total would be three, not two.
    options.url = origin.url("/doc.json?refused");
    auto refused = Fetch(*client, options);
    EXPECT_EQ(refused->error(), "Certificate rejected by handler");
    EXPECT_EQ(calls.load(), 3);
    EXPECT_EQ(origin.Count("/doc.json", 2), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, BothProtocols, ::testing::Values(Protocol::Http1, Protocol::Http2),
                         [](const auto& info) { return info.param == Protocol::Http2 ? "Http2" : "Http1"; });

class OverHttp2 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(origin.running()) << origin.why(); }
    void TearDown() override { engine::Settings::Current().Clear(); }
    Origin origin{Protocol::Http2};
};

// Requests sent at once, before the origin's protocol is known, all go as streams of one
// connection, and no connection is opened ahead: those are for HTTP/1.1 origins.
TEST_F(OverHttp2, RequestsSentAtOnceShareOneConnectionAndNoneIsOpenedAhead) {
    auto client = origin.Client();
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 6; ++i) requests.push_back(client->Send(Get(origin.url("/doc.json?" + std::to_string(i)))));
    // InFlight() at zero means all six are done; the seventh request then has to find the idle
    // connection and use it again.
    ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlight() == 0; }));
    auto later = Fetch(*client, Get(origin.url("/doc.json?later")));
    for (const auto& request : requests) EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_TRUE(later->succeeded()) << later->error();
    client.reset();

    const auto logged = origin.h2()->WaitForRequests(7);
    ASSERT_EQ(logged.size(), 7u);
    std::set<std::string> connections;
    for (const auto& request : logged) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.protocol, "HTTP/2.0");
        connections.insert(request.connection);
    }
    EXPECT_EQ(connections.size(), 1u);
}

// The most transfers in flight counts streams: nginx hands each stream to a plain-http
// server behind it that answers slowly, and never sees more than the limit at once.
TEST(Http2Streams, TheInFlightLimitCountsStreams) {
    content::ContentServer::Options plain;
    plain.plainHttp = true;
    content::ContentServer behind(plain);
    std::atomic<int> answering{0}, most{0};
    behind.ServeHandler("/slow", [&](const content::RecordedRequest&) {
        const int now = ++answering;
        // Raises most to now unless it is already as high. If another thread changes most in
        // between, the exchange fails and reloads seen: with now at 2 and most just raised to 3,
        // the loop ends without a write.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
        std::this_thread::sleep_for(100ms);  // the server's answer takes its time
        // Counted down before the answer leaves, so the request that takes this one's turn is not
        // counted together with it.
        --answering;
        content::Response response;
        response.body = "ok";
        return response;
    });
    Http2Server front("location = /slow { proxy_pass http://127.0.0.1:" + std::to_string(behind.port()) + "; }");
    ASSERT_TRUE(front.running()) << front.why();

    engine::Settings::Current().Set(engine::setting::kMaxTransfersInFlight, "2");
    platform::HttpClientOptions options;
    options.caBundlePath = front.caFile().string();
    auto client = backends::http::MakeCurlHttpClient(options);
    // The limit was taken when the client was made, so the setting can go at once, before a failed
    // ASSERT could leave it to other tests.
    engine::Settings::Current().Clear();
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 6; ++i) requests.push_back(client->Send(Get(front.baseUrl() + "/slow?" + std::to_string(i))));
    ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlight() == 0; }));
    for (const auto& request : requests) EXPECT_EQ(request->text(), "ok") << request->error();
    EXPECT_LE(most.load(), 2);

    const auto logged = front.WaitForRequests(6);
    ASSERT_EQ(logged.size(), 6u);
    std::set<std::string> connections;
    for (const auto& request : logged) connections.insert(request.connection);
    // Six streams on one connection: a limit on connections alone would have let all six reach the
    // slow server together.
    EXPECT_EQ(connections.size(), 1u);
}

}  // namespace
}  // namespace kestro::test
