/*
 * Drives the curl-backed HttpClient against a real local ContentServer over HTTPS and checks both
 * ends of each exchange. A typical test registers a route, calls Send, polls until the request is
 * done, then compares the request's result, error and body with what the server recorded.
 * Transfers advance without the test's help, but a request returned by Send shows its completion
 * only inside Poll, so tests either poll in a loop or deliberately wait without polling to look at
 * the state in between. Tests that change the process-wide settings do so before making their
 * client, and clear them again so that later tests see the defaults.
 */
#include "kestro/platform/http/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "content_server/content_server.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/backends/http/openssl_certificate_verifier.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/certificate_verification.h"
#include "kestro/platform/http/http_observer.h"
#include "support/address_space_limit.h"
#include "support/safety_deadline.h"

namespace kestro::test {

namespace {

using namespace std::chrono_literals;
using kestro::content::ContentServer;
using kestro::content::Response;
using platform::HttpClient;
using platform::HttpClientOptions;
using platform::HttpErrorKind;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using platform::HttpResult;

// Network completion is real I/O: poll with tiny real pauses, bounded.
bool PollUntil(HttpClient& client, const std::function<bool()>& condition,
               std::chrono::milliseconds limit = kSafetyDeadline) {
    // The limit is measured on the steady clock, so a change of the system time can neither cut
    // the wait short nor stretch it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Poll comes before the check because completion becomes visible only there. The deadline
        // is looked at last, so the condition is tested at least once even with a limit of zero,
        // and a result that arrives in the final round still counts.
        client.Poll();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

// The request must come from this same client, since polling another one would never complete it.
// A false return means the limit passed, not that the request failed: a refused or aborted request
// is done as well.
bool PollUntilDone(HttpClient& client, const HttpRequest& request, std::chrono::milliseconds limit = kSafetyDeadline) {
    return PollUntil(
        client, [&] { return request.isDone(); }, limit);
}

// Waits for the condition without polling the client.
bool WaitUntil(const std::function<bool()>& condition) {
    // Because Poll is never called here, an answer that has already arrived stays unseen by its
    // request. Tests use this to reach the moment between arrival and completion.
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits for the server to have seen `count` requests.
bool WaitForRequests(const ContentServer& server, std::size_t count) {
    // A request is listed as soon as it has arrived, with status 0 until it is answered. Returning
    // true therefore means the requests are on the server, not that their answers have gone out.
    // The comparison is "at least", so further arrivals do not make the wait fail.
    return WaitUntil([&] { return server.Requests().size() >= count; });
}

// Leaves the method and all other options at their defaults. The first test below confirms that
// the server then sees a GET with an empty body.
HttpRequestOptions Get(std::string url) {
    HttpRequestOptions requestOptions;
    requestOptions.url = std::move(url);
    return requestOptions;
}

// A port on 127.0.0.1 with nothing listening.
int ClosedPort() {
    // Binding to port 0 lets the kernel pick a free port, and getsockname then reads back which
    // one it was. The socket is never put into listening state and is closed before returning, so
    // a connection to that port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The socket address holds the port in network byte order, so it is converted before it is put
    // into a URL as a decimal number.
    return ntohs(address.sin_port);
}

// Waits that only the awaited event ends: a missed wake-up or a warm-up slower than usual then
// shows as a failure on every run, not as a flake under load.
constexpr std::chrono::hours kOnlyTheEvent(1);

// GoogleTest builds a new fixture object for each test, so every test starts with its own server,
// an empty request record and a client with no open connections.
class HttpClientTest : public ::testing::Test {
protected:
    // The server's certificate is issued by a CA of its own that the system store does not know.
    // Pointing the client at that CA file is what lets the handshake succeed.
    std::unique_ptr<HttpClient> TrustingClient(const ContentServer& s) {
        HttpClientOptions options;
        options.caBundlePath = s.caFile().string();
        return backends::http::MakeCurlHttpClient(options);
    }
    // Like TrustingClient, but with both waits raised to an hour. A test using it cannot pass
    // merely because some timer ran out and woke the client; the awaited event itself has to do
    // it.
    std::unique_ptr<HttpClient> ExactClient(const ContentServer& s) {
        HttpClientOptions options;
        options.caBundlePath = s.caFile().string();
        options.idleWait = kOnlyTheEvent;
        options.warmConnectionWait = kOnlyTheEvent;
        return backends::http::MakeCurlHttpClient(options);
    }

    // The order of these two members matters. The client's initialiser reads the server's CA file
    // path, so the server must be built first, and in reverse order the client is destroyed before
    // the server goes away.
    ContentServer server;
    std::unique_ptr<HttpClient> client = TrustingClient(server);
};

// Follows one request from end to end, comparing what the client reports with what the server
// noted down. The response sets no content type, so the JSON type expected below is the fixture's
// default.
TEST_F(HttpClientTest, GetReturnsBodyAndHeadersAndTheServerRecordsTheRequest) {
    Response response;
    response.body = R"({"name":"kestro"})";
    response.headers["X-Served-By"] = "fixture";
    server.Serve("/config", response);

    // The space is sent as %20 and is expected back in the same form: the recorded query is the
    // raw text after the question mark, not a decoded one.
    HttpRequestOptions requestOptions = Get(server.baseUrl() + "/config?app_id=7&name=a%20b");
    requestOptions.headers = {{"X-Ombrix-Ticket", "ticket-1"}, {"Accept-Language", "de"}};
    auto request = client->Send(requestOptions);
    // This cannot race with a fast answer, because a finished request keeps counting as in flight
    // until Poll has delivered it.
    EXPECT_EQ(client->InFlight(), 1);
    ASSERT_TRUE(PollUntilDone(*client, *request));

    EXPECT_EQ(request->result(), HttpResult::Success);
    EXPECT_TRUE(request->succeeded());
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), R"({"name":"kestro"})");
    // Response header names are stored in lower case, so the lookup uses "x-served-by" although
    // the server was given "X-Served-By". Header names in HTTP do not depend on case, and this
    // spares callers from trying several spellings.
    EXPECT_EQ(request->responseHeaders().at("x-served-by"), "fixture");
    EXPECT_EQ(request->responseHeaders().at("content-type"), "application/json");
    EXPECT_EQ(client->InFlight(), 0);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/config");
    EXPECT_EQ(requests[0].query, "app_id=7&name=a%20b");
    EXPECT_EQ(requests[0].headers.at("X-Ombrix-Ticket"), "ticket-1");
    EXPECT_EQ(requests[0].headers.at("Accept-Language"), "de");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].status, 200);
    // Body bytes alone are counted, without status line or headers: 17 for this JSON text.
    EXPECT_EQ(requests[0].bytes, response.body.size());
    EXPECT_EQ(server.CountRequests("/config"), 1);
}

TEST_F(HttpClientTest, PostSendsItsBodyAndHeaders) {
    // The answer is built from the body the server received, so the text check further down proves
    // the round trip in both directions rather than just the sending.
    server.ServeHandler("/profile", [](const kestro::content::RecordedRequest& r) {
        Response response;
        response.body = "echo:" + r.body;
        response.contentType = "text/plain";
        return response;
    });

    HttpRequestOptions requestOptions;
    requestOptions.method = "POST";
    requestOptions.url = server.baseUrl() + "/profile?ts=12";
    requestOptions.headers = {{"Content-Type", "application/json"}};
    requestOptions.body = R"({"firstName":"Ada"})";
    auto request = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *request));

    EXPECT_TRUE(request->succeeded());
    EXPECT_EQ(request->text(), R"(echo:{"firstName":"Ada"})");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/profile");
    EXPECT_EQ(requests[0].query, "ts=12");
    EXPECT_EQ(requests[0].body, R"({"firstName":"Ada"})");
    EXPECT_EQ(requests[0].headers.at("Content-Type"), "application/json");
}

TEST_F(HttpClientTest, LargePostBodyArrivesWhole) {
    server.ServeText("/upload", "ok");
    HttpRequestOptions requestOptions;
    requestOptions.method = "POST";
    requestOptions.url = server.baseUrl() + "/upload";
    // A TLS record carries at most 16384 bytes of content, so 300000 bytes need at least 19
    // records. The body can therefore not pass in a single piece, and a client that stopped after
    // its first write would show up as a shorter body here.
    requestOptions.body = std::string(300000, 'k');
    auto request = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body.size(), 300000u);
}

TEST_F(HttpClientTest, OtherMethodsAreSentAsGiven) {
    server.ServeText("/item", "done");
    HttpRequestOptions put;
    put.method = "PUT";
    put.url = server.baseUrl() + "/item";
    put.body = "v=1";
    HttpRequestOptions remove;
    remove.method = "DELETE";
    remove.url = server.baseUrl() + "/item";
    // The second request is sent only after the first is done. Sent together, they could arrive in
    // either order and the indexed checks on the server's record would not be dependable.
    auto first = client->Send(put);
    ASSERT_TRUE(PollUntilDone(*client, *first));
    auto second = client->Send(remove);
    ASSERT_TRUE(PollUntilDone(*client, *second));
    EXPECT_TRUE(first->succeeded()) << first->error();
    EXPECT_TRUE(second->succeeded()) << second->error();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].body, "v=1");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].body, "");
}

TEST_F(HttpClientTest, PictureBodyDecodesAsTexture) {
    engine::Texture picture(2, 3);
    // Neighbouring bytes get different values, so shifted or swapped pixels would be noticed. PNG
    // is lossless, which is why the decoded pixels can be compared for exact equality.
    for (std::size_t i = 0; i < picture.pixels().size(); ++i) picture.pixels()[i] = static_cast<std::uint8_t>(i * 10);
    const auto png = backends::graphics::EncodePng(picture);
    server.ServeBytes("/a.png", std::vector<unsigned char>(png.begin(), png.end()), "image/png");
    server.ServeText("/a.txt", "not a picture", 200, "text/plain");
    auto image = client->Send(Get(server.baseUrl() + "/a.png"));
    auto text = client->Send(Get(server.baseUrl() + "/a.txt"));
    // Both requests are awaited at once: the in-flight count reaches zero when the last of them
    // has been delivered, whichever finishes first.
    ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlight() == 0; }));

    auto texture = backends::graphics::DecodeImage(image->bytes());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(texture->pixels(), picture.pixels());
    // A body that is no picture is still a successful download. The failure appears only at
    // decoding, as a null texture together with a filled error text.
    std::string error;
    EXPECT_EQ(backends::graphics::DecodeImage(text->bytes(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Success is judged by the status, not by whether a body came: a 204 answer has none by
// definition, and must not be mistaken for a transfer that broke off.
TEST_F(HttpClientTest, NoContentIsASuccessWithAnEmptyBody) {
    server.ServeText("/empty", "", 204);
    auto request = client->Send(Get(server.baseUrl() + "/empty"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::Success);
    EXPECT_EQ(request->responseCode(), 204);
    EXPECT_EQ(request->error(), "");
    EXPECT_TRUE(request->bytes().empty());
}

TEST_F(HttpClientTest, UnknownPathIsAProtocolErrorWithCodeAndReasonPhrase) {
    // No route is registered for this path, so the 404 comes from the server itself. The error
    // text is the code followed by its standard phrase, and the request is recorded all the same.
    auto request = client->Send(Get(server.baseUrl() + "/missing"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ProtocolError);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->responseCode(), 404);
    EXPECT_EQ(request->error(), "404 Not Found");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].status, 404);
}

TEST_F(HttpClientTest, ServerErrorStatusIsAProtocolError) {
    server.ServeText("/broken", R"({"error":true})", 500);
    auto request = client->Send(Get(server.baseUrl() + "/broken"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ProtocolError);
    EXPECT_EQ(request->error(), "500 Internal Server Error");
    EXPECT_EQ(request->text(), R"({"error":true})");  // the error body stays readable
}

// Together with the tests around it this fixes the border: 200, 202 and 204 are successes with an
// empty error, while 404 and 500 are protocol errors.
TEST_F(HttpClientTest, StatusBelow400IsASuccess) {
    server.ServeText("/accepted", "later", 202);
    auto request = client->Send(Get(server.baseUrl() + "/accepted"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::Success);
    EXPECT_EQ(request->responseCode(), 202);
    EXPECT_EQ(request->error(), "");
}

TEST_F(HttpClientTest, RedirectIsFollowed) {
    // The client goes to the Location address on its own within the same request. The caller sees
    // just the final answer, here the text of /target, and needs no second Send.
    Response redirect;
    redirect.status = 302;
    redirect.headers["Location"] = server.baseUrl() + "/target";
    server.Serve("/moved", redirect);
    server.ServeText("/target", "here");
    auto request = client->Send(Get(server.baseUrl() + "/moved"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded());
    EXPECT_EQ(request->text(), "here");
    EXPECT_EQ(server.CountRequests("/target"), 1);
}

TEST_F(HttpClientTest, RefusedConnectionIsAConnectionError) {
    // The message is searched for a part of curl's text rather than compared whole, because the
    // full text also names details such as the port, which differs from run to run.
    auto request = client->Send(Get("https://127.0.0.1:" + std::to_string(ClosedPort()) + "/config"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->errorKind(), HttpErrorKind::Network);
    EXPECT_FALSE(request->succeeded());
    EXPECT_NE(request->error().find("Couldn't connect to server"), std::string::npos) << request->error();
}

TEST_F(HttpClientTest, AddressesOtherThanHttpsAreRefusedWithTheirReason) {
    // Each row pairs an address with the exact error expected. The last one is written in capitals
    // to show that the scheme is recognised regardless of case, while the message repeats the
    // address just as the caller gave it.
    const std::pair<std::string, std::string> cases[] = {
        {"not a url", "Refused: not an absolute address: not a url"},
        {"file:///etc/hostname", "Refused: only https addresses are fetched: file:///etc/hostname"},
        {"ftp://127.0.0.1/x", "Refused: only https addresses are fetched: ftp://127.0.0.1/x"},
        {"HTTP://127.0.0.1:1/x", "Refused: plain http is not allowed: HTTP://127.0.0.1:1/x"},
    };
    engine::LogCapture log;
    for (const auto& [url, error] : cases) {
        auto request = client->Send(Get(url));
        // A refused address takes the same path as any other request: Send still returns a request
        // object, which ends through polling. Its result is Refused, so callers can tell it from a
        // network failure.
        ASSERT_TRUE(PollUntilDone(*client, *request));
        EXPECT_EQ(request->result(), HttpResult::Refused) << url;
        EXPECT_EQ(request->error(), error);
        EXPECT_TRUE(request->bytes().empty());
        EXPECT_TRUE(log.Contains("HTTP: " + error)) << url;
    }
}

TEST_F(HttpClientTest, CertificateOfAnUntrustedCaIsRefused) {
    server.ServeText("/config", "{}");
    auto untrusting = backends::http::MakeCurlHttpClient();  // system store only: the fixture's CA is unknown
    auto request = untrusting->Send(Get(server.baseUrl() + "/config"));
    ASSERT_TRUE(PollUntilDone(*untrusting, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->errorKind(), HttpErrorKind::Tls);
    EXPECT_EQ(request->error(), "SSL certificate problem: unable to get local issuer certificate");
    // The handshake fails before any HTTP is exchanged, so the server has no request on record
    // even though a connection was attempted.
    EXPECT_EQ(server.CountRequests("/config"), 0);
}

TEST_F(HttpClientTest, CertificateOfAnotherServersCaIsRefused) {
    // Each server has a CA of its own, so a certificate that is perfectly good for the other
    // server's clients does not verify here. Trust belongs to one CA, not to fixture servers in
    // general.
    ContentServer other;
    other.ServeText("/config", "{}");
    auto request = client->Send(Get(other.baseUrl() + "/config"));  // client trusts server's CA only
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->error(), "SSL certificate problem: unable to get local issuer certificate");
}

TEST(HttpClientHostName, CertificateForAnotherHostNameIsRefused) {
    // The certificate names other.example and leaves out the loopback address. Its CA is trusted
    // below, so the host name is the one thing that can make a connection fail.
    ContentServer::Options options;
    options.dnsNames = {"other.example"};
    options.includeLoopbackIp = false;
    ContentServer server(options);
    server.ServeText("/config", "{}");

    HttpClientOptions clientOptions;
    clientOptions.caBundlePath = server.caFile().string();
    clientOptions.resolve = {"other.example:" + std::to_string(server.port()) + ":127.0.0.1"};
    auto client = backends::http::MakeCurlHttpClient(clientOptions);

    auto byAddress = client->Send(Get(server.baseUrl() + "/config"));
    ASSERT_TRUE(PollUntilDone(*client, *byAddress));
    EXPECT_EQ(byAddress->result(), HttpResult::ConnectionError);
    EXPECT_EQ(byAddress->error(), "SSL: no alternative certificate subject name matches target host name '127.0.0.1'");

    // The same server under the name its certificate carries is accepted.
    auto byName = client->Send(Get("https://other.example:" + std::to_string(server.port()) + "/config"));
    ASSERT_TRUE(PollUntilDone(*client, *byName));
    EXPECT_TRUE(byName->succeeded()) << byName->error();
    // One request on record, not two: the attempt by address ended in the handshake, so only the
    // one by name got through.
    EXPECT_EQ(server.CountRequests("/config"), 1);
}

TEST_F(HttpClientTest, MissingCaBundleFailsEveryRequestWithItsReason) {
    HttpClientOptions options;
    // Making the client succeeds despite the unreadable file. The problem is kept and reported
    // through each request, so callers need one place for handling errors instead of a second one
    // around construction.
    options.caBundlePath = "/nonexistent/ca.pem";
    auto broken = backends::http::MakeCurlHttpClient(options);
    auto request = broken->Send(Get(server.baseUrl() + "/config"));
    EXPECT_FALSE(request->isDone());  // seen only in the network step
    ASSERT_TRUE(PollUntilDone(*broken, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->error(), "Cannot read the CA bundle /nonexistent/ca.pem");
}

TEST_F(HttpClientTest, CutOffBodyIsAConnectionError) {
    Response response;
    // The server announces 4000 bytes but closes after half of them. Curl therefore reports 4000 -
    // 2000 = 2000 bytes missing, and the server's own record shows the 2000 it did send.
    response.body = std::string(4000, 'a');
    response.cutOff = true;
    server.Serve("/cut", response);
    auto request = client->Send(Get(server.baseUrl() + "/cut"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->error(), "transfer closed with 2000 bytes remaining to read");
    // The half that arrived is not handed out, so a caller cannot take a truncated body for a
    // whole one.
    EXPECT_TRUE(request->bytes().empty());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].bytes, 2000u);
}

TEST_F(HttpClientTest, CompletionIsSeenOnlyInPoll) {
    server.ServeText("/config", "{}");
    auto request = client->Send(Get(server.baseUrl() + "/config"));
    ASSERT_TRUE(WaitForRequests(server, 1));
    // Two counters are told apart here. Unanswered falls to zero once the transfer has ended,
    // without any Poll, while InFlight stays at 1 until Poll has passed the result on to the
    // request.
    ASSERT_TRUE(WaitUntil([&] { return client->Unanswered() == 0; }));  // the answer is in, unseen
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), HttpResult::InProgress);
    EXPECT_EQ(client->InFlight(), 1);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded());
}

// What an observer is told, in order.
struct ToldObserver final : platform::HttpObserver {
    // Sent and done events share one list so that their order relative to each other can be
    // checked, not just their number.
    std::vector<std::string> told;
    std::vector<platform::HttpExchange> done;
    void RequestSent(const std::string& method, const std::string& url) override { told.push_back(method + " " + url); }
    void RequestDone(const platform::HttpExchange& exchange) override {
        told.push_back("done " + exchange.url);
        done.push_back(exchange);
    }
    // Left empty on purpose: the number of connections may vary with warm-ups, and entries for
    // them would upset the exact comparison of the list.
    void ConnectionOpened(const std::string&, bool) override {}
};

// A worker waits for its answer with no network step running; the observer and the log hear of
// the request in the next step, as of any other.
TEST_F(HttpClientTest, ARequestSentFromAWorkerIsAnsweredWithoutANetworkStepAndToldOfInTheNext) {
    server.ServeText("/clip", "clip bytes");
    // Declared before the client, and so destroyed after it, because the client is given only a
    // plain pointer to it.
    ToldObserver observer;
    HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    options.observer = &observer;
    auto watched = backends::http::MakeCurlHttpClient(options);
    engine::LogCapture log;
    // Sends from a thread of its own and hands the answer back through a promise. Nothing here
    // calls Poll, so get() would block for good if the answer depended on it. The wait in get()
    // also keeps the promise alive until the callback has filled it.
    const auto fetchOnAWorker = [&](const std::string& url) {
        std::promise<platform::HttpResponse> answer;
        std::thread worker([&] {
            HttpRequestOptions get = Get(url);
            get.kind = platform::BodyKind::Video;
            watched->SendFromWorker(std::move(get),
                                    [&](platform::HttpResponse response) { answer.set_value(std::move(response)); });
        });
        worker.join();
        return answer.get_future().get();
    };

    const platform::HttpResponse clip = fetchOnAWorker(server.baseUrl() + "/clip");
    EXPECT_EQ(clip.result, HttpResult::Success) << clip.error;
    EXPECT_EQ(clip.status, 200);
    EXPECT_EQ(std::string(clip.body.begin(), clip.body.end()), "clip bytes");
    // A refusal must reach the worker's callback too, with the same text as for a request made by
    // Send. Otherwise the worker would wait for an answer that never comes.
    const std::string refusedUrl = "HTTP://127.0.0.1:1/clip";
    const platform::HttpResponse refused = fetchOnAWorker(refusedUrl);
    EXPECT_EQ(refused.errorKind, platform::HttpErrorKind::AddressRule);
    EXPECT_EQ(refused.error, "Refused: plain http is not allowed: " + refusedUrl);
    EXPECT_TRUE(observer.told.empty()) << "told only in the network step";
    EXPECT_FALSE(log.ContainsPrefix("HTTP: Refused"));
    EXPECT_EQ(watched->InFlight(), 0);

    // A single Poll delivers everything held back: sent and done for the clip, then sent and done
    // for the refused address. The refusal is logged in this step as well, exactly once.
    watched->Poll();
    const std::vector<std::string> told = {"GET " + server.baseUrl() + "/clip", "done " + server.baseUrl() + "/clip",
                                           "GET " + refusedUrl, "done " + refusedUrl};
    EXPECT_EQ(observer.told, told);
    ASSERT_EQ(observer.done.size(), 2u);
    EXPECT_EQ(observer.done[0].status, 200);
    // "clip bytes" is 10 characters long, and the exchange reports that body length.
    EXPECT_EQ(observer.done[0].bytes, 10u);
    EXPECT_FALSE(observer.done[0].protocol.empty());
    EXPECT_EQ(observer.done[1].error, refused.error);
    EXPECT_EQ(log.Count("HTTP: " + refused.error), 1);
}

TEST_F(HttpClientTest, ReleasedRequestIsCancelledAndNeverCompleted) {
    Response slow;
    slow.body = "late";
    // The delay leaves time to let go of the request while the server is still working on its
    // answer.
    slow.delayMs = 300;
    server.Serve("/slow", slow);

    auto request = client->Send(Get(server.baseUrl() + "/slow"));
    // A weak pointer watches the request without keeping it alive. If the client held a shared
    // one, releasing ours would not end the request and the expiry check would fail.
    std::weak_ptr<HttpRequest> watch = request;
    ASSERT_TRUE(WaitForRequests(server, 1));
    request.reset();
    EXPECT_TRUE(watch.expired());  // the client holds no owner of it
    // The release is noticed in the next Poll, and that is where the in-flight count drops.
    client->Poll();
    EXPECT_EQ(client->InFlight(), 0);  // cancelled at once, not when the answer comes

    // Another request still completes normally after the abandoned answer was due.
    server.ServeText("/next", "next");
    auto next = client->Send(Get(server.baseUrl() + "/next"));
    ASSERT_TRUE(WaitUntil([&] { return server.Requests()[0].status != 0; }));  // the abandoned answer went out
    ASSERT_TRUE(PollUntilDone(*client, *next));
    EXPECT_TRUE(next->succeeded());
    EXPECT_EQ(client->InFlight(), 0);
}

TEST_F(HttpClientTest, AbortedRequestKeepsItsAbortedResult) {
    Response slow;
    slow.body = "late";
    slow.delayMs = 200;
    server.Serve("/slow", slow);

    auto request = client->Send(Get(server.baseUrl() + "/slow"));
    ASSERT_TRUE(WaitForRequests(server, 1));
    // Abort changes the request at once, without a Poll: it is done and carries its final error on
    // return. The Poll afterwards just brings the client's count in line.
    request->Abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), HttpResult::Aborted);
    EXPECT_EQ(request->errorKind(), HttpErrorKind::Aborted);
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->error(), "Request aborted");
    client->Poll();
    EXPECT_EQ(client->InFlight(), 0);

    ASSERT_TRUE(WaitUntil([&] { return server.Requests()[0].status != 0; }));  // the late answer went out
    // The server has answered by now, so this Poll would be the one to deliver a late result. The
    // aborted state and the empty body must survive it.
    client->Poll();
    EXPECT_EQ(request->result(), HttpResult::Aborted);
    EXPECT_TRUE(request->bytes().empty());
}

TEST_F(HttpClientTest, CompleteAfterDoneIsIgnored) {
    // Built directly, without a client, so nothing is sent to this address. The values given to
    // Complete start with result, error kind, status, error text and body; the first call settles
    // the request, and both the later Complete and the Abort change nothing.
    HttpRequest request(Get("https://example.invalid/"));
    request.Complete({HttpResult::Success, HttpErrorKind::None, 200, "", {'a'}, {}});
    request.Complete({HttpResult::ProtocolError, HttpErrorKind::Status, 500, "500 Internal Server Error", {}, {}});
    EXPECT_EQ(request.result(), HttpResult::Success);
    EXPECT_EQ(request.text(), "a");
    request.Abort();
    EXPECT_EQ(request.result(), HttpResult::Success);
}

TEST_F(HttpClientTest, CertificateHandlerSeesTheLeafAndHostAndMayAccept) {
    server.ServeText("/config", "{}");
    struct Seen {
        // The handler may run on another thread than the test, since transfers progress without
        // Poll. Writing and reading the fields both take this lock.
        std::mutex mutex;
        std::vector<std::uint8_t> der;
        std::string host;
        int calls = 0;
    };
    // The handler is copied along with the request options, so it shares ownership of this record
    // instead of pointing at a local variable.
    auto seen = std::make_shared<Seen>();
    HttpRequestOptions requestOptions = Get(server.baseUrl() + "/config");
    requestOptions.certificateHandler = [seen](std::span<const std::uint8_t> der, const std::string& host) {
        std::lock_guard lock(seen->mutex);
        seen->der.assign(der.begin(), der.end());
        seen->host = host;
        ++seen->calls;
        return true;
    };
    auto request = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->calls, 1);
    EXPECT_EQ(seen->host, "127.0.0.1");
    std::string error;
    // Passing the captured bytes to the separate verifier, with the same host and CA file, shows
    // that the handler received the server's own certificate in full and not another one of the
    // chain.
    EXPECT_TRUE(backends::http::VerifyServerCertificate(seen->der, seen->host, server.caFile().string(), &error))
        << error;
}

TEST_F(HttpClientTest, CertificateHandlerRefusalFailsTheRequestBeforeItIsSent) {
    server.ServeText("/profile", "{}");
    HttpRequestOptions requestOptions;
    requestOptions.method = "POST";
    requestOptions.url = server.baseUrl() + "/profile";
    requestOptions.body = "secret";
    // The certificate itself would verify, so the failure can come only from the handler. It has
    // an error kind of its own, CertificateRejected, which keeps it apart from the Tls kind of a
    // failed chain check.
    requestOptions.certificateHandler = [](std::span<const std::uint8_t>, const std::string&) { return false; };
    auto request = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
    EXPECT_EQ(request->errorKind(), HttpErrorKind::CertificateRejected);
    EXPECT_EQ(request->error(), "Certificate rejected by handler");
    EXPECT_TRUE(request->bytes().empty());
    EXPECT_EQ(server.CountRequests("/profile"), 0);  // nothing of the request reached the server
}

TEST_F(HttpClientTest, CertificateHandlerIsAskedForEveryRequestOnAReusedConnection) {
    server.ServeText("/a", "a");
    // Atomic because the handler may be called off the test's thread. It refers to these locals
    // directly, which holds as long as both requests are finished before the test returns.
    std::atomic<int> calls{0};
    std::atomic<bool> accept{true};
    auto handler = [&](std::span<const std::uint8_t>, const std::string&) {
        ++calls;
        return accept.load();
    };
    HttpRequestOptions requestOptions = Get(server.baseUrl() + "/a");
    requestOptions.certificateHandler = handler;
    auto first = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *first));
    EXPECT_TRUE(first->succeeded());
    // The verdict changes between two otherwise equal requests. If the first approval were
    // remembered with the open connection, the second request would succeed and the count would
    // stay at 1.
    accept = false;
    auto second = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *second));
    EXPECT_EQ(second->error(), "Certificate rejected by handler");
    EXPECT_EQ(calls.load(), 2);
}

// The first request to an origin opens the set number of further connections, each carrying
// only "OPTIONS *" (no header, body or address of the module's); later requests to that origin
// open none. Zero opens none, and so does a first request that asks for none.
TEST_F(HttpClientTest, TheFirstRequestToAnOriginWarmsTheSetNumberOfConnections) {
    struct Case {
        const char* setting;  // null: the default
        bool asked;
        std::size_t warmed;
    };
    // The expected numbers are 9 for the default, 3 and 0 as set, and 0 when the first request
    // asks for none, even though the setting says 3.
    for (const Case& c : {Case{nullptr, true, 9}, Case{"3", true, 3}, Case{"0", true, 0}, Case{"3", false, 0}}) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "default") + (c.asked ? "" : ", none asked for"));
        // Settings are shared by the whole process. Clearing them at the start of each round keeps
        // the value of one case from leaking into the next, which matters most for the case that
        // checks the default.
        engine::Settings::Current().Clear();
        if (c.setting) engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, c.setting);
        // Each case needs a server of its own, because warming happens at the first request to an
        // origin; with a shared one the counts of earlier cases would add up.
        ContentServer origin;
        origin.ServeText("/doc", "{}");
        auto fresh = ExactClient(origin);
        HttpRequestOptions requestOptions = Get(origin.baseUrl() + "/doc?first");
        requestOptions.headers.emplace_back("X-Ticket", "secret");
        requestOptions.opensConnectionsAhead = c.asked;
        auto first = fresh->Send(requestOptions);
        // Waits for the answer and for the warm-ups, which may end in either order. "At least" is
        // enough here, as a surplus is caught by the exact count after the client is gone.
        ASSERT_TRUE(PollUntil(*fresh, [&] { return first->isDone() && origin.ServerRequests().size() >= c.warmed; }));
        EXPECT_TRUE(first->succeeded()) << first->error();
        auto second = fresh->Send(Get(origin.baseUrl() + "/doc?second"));
        ASSERT_TRUE(PollUntilDone(*fresh, *second));
        fresh.reset();  // every warm-up has ended

        const auto warmUps = origin.ServerRequests();
        EXPECT_EQ(warmUps.size(), c.warmed);
        // Connections open at the same time from one address to one server have different client
        // ports, so the number of distinct ports is the number of connections. Two warm-ups on one
        // connection would make the set smaller than the list.
        std::set<int> ports;
        for (const auto& warmUp : warmUps) {
            EXPECT_EQ(warmUp.method, "OPTIONS");
            EXPECT_EQ(warmUp.headers.count("X-Ticket"), 0u);
            EXPECT_TRUE(warmUp.body.empty());
            ports.insert(warmUp.clientPort);
        }
        EXPECT_EQ(ports.size(), c.warmed) << "each on a connection of its own";
        // The two GETs are listed apart from the "OPTIONS *" requests, which the server keeps in
        // ServerRequests. Warm-ups thus do not disturb tests that count ordinary requests.
        EXPECT_EQ(origin.Requests().size(), 2u);
    }
    engine::Settings::Current().Clear();
}

// Requests sent while an origin's connections are warming wait for them instead of each
// opening one more: four requests at once use the first one's connection and the three warm,
// and those are opened once the first connection has shown the origin speaks HTTP/1.1.
TEST_F(HttpClientTest, RequestsSentWhileConnectionsWarmTakeTheWarmConnections) {
    engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, "3");
    ContentServer origin;
    origin.ServeText("/doc", "{}");
    auto fresh = ExactClient(origin);
    std::vector<std::shared_ptr<HttpRequest>> requests;
    // All four are sent before the first Poll, so none of them can rely on an earlier one having
    // been completed and its connection handed back.
    for (int i = 0; i < 4; ++i) requests.push_back(fresh->Send(Get(origin.baseUrl() + "/doc?" + std::to_string(i))));
    // The warm-ups start once the first connection shows the origin speaks HTTP/1.1; the
    // requests may all be answered before the last warm-up's handshake is done, so it is awaited
    // too, or letting go of the client drops it.
    ASSERT_TRUE(PollUntil(*fresh, [&] { return fresh->InFlight() == 0 && origin.ServerRequests().size() == 3; }));
    fresh.reset();
    engine::Settings::Current().Clear();

    for (const auto& request : requests) EXPECT_TRUE(request->succeeded()) << request->error();
    std::set<int> ports;
    for (const auto& warmUp : origin.ServerRequests()) ports.insert(warmUp.clientPort);
    EXPECT_EQ(ports.size(), 3u);
    // The ports of the real requests join those of the warm-ups. Three warm connections and the
    // first request's own make four; a request that opened one more for itself would bring a fifth
    // port into the set.
    for (const auto& request : origin.Requests()) ports.insert(request.clientPort);
    EXPECT_EQ(ports.size(), 4u) << "connections opened in all";
}

// A request queued behind the most in flight starts as soon as one ends, not when the worker
// next wakes for something else: with the idle wait an hour long, only that start can finish them.
TEST_F(HttpClientTest, AQueuedRequestStartsAsSoonAsTheOneBeforeItEnds) {
    // With one transfer allowed at a time, the second and third request have to queue.
    engine::Settings::Current().Set(engine::setting::kMaxTransfersInFlight, "1");
    engine::Settings::Current().Set(engine::setting::kHttpWarmConnections, "0");  // nothing else to wake it
    auto oneAtATime = ExactClient(server);
    // Cleared as soon as the client exists, so the test relies on the limits having been read
    // while it was made. Setting them after that point would not be a substitute.
    engine::Settings::Current().Clear();
    server.ServeText("/doc", "{}");
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(oneAtATime->Send(Get(server.baseUrl() + "/doc?" + std::to_string(i))));
    ASSERT_TRUE(PollUntil(*oneAtATime, [&] { return oneAtATime->InFlight() == 0; })) << "an idle wait between them";
    for (const auto& request : requests) EXPECT_TRUE(request->succeeded()) << request->error();
}

TEST_F(HttpClientTest, ParallelRequestsAllComplete) {
    Response slow;
    slow.body = "ok";
    slow.delayMs = 100;
    server.Serve("/slow", slow);
    std::vector<std::shared_ptr<HttpRequest>> requests;
    // Each address has a different query, yet the count further down finds all 20 under "/slow":
    // routes and counts go by the path alone.
    for (int i = 0; i < 20; ++i)
        requests.push_back(client->Send(Get(server.baseUrl() + "/slow?i=" + std::to_string(i))));
    EXPECT_EQ(client->InFlight(), 20);
    ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlight() == 0; }));
    for (const auto& request : requests) EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(server.CountRequests("/slow"), 20);
    server.ClearRequests();
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, ClientDestroyedWithTransfersInFlightCompletesNothing) {
    Response never;
    // The server keeps this answer back, so the transfer is certain to be open when the client is
    // destroyed. Destruction must not wait for it, and the request, still owned by the test, must
    // remain usable and simply not done.
    never.neverAnswer = true;
    server.Serve("/hold", never);
    auto request = client->Send(Get(server.baseUrl() + "/hold"));
    ASSERT_TRUE(WaitForRequests(server, 1));
    client.reset();
    EXPECT_FALSE(request->isDone());
}

// Without room for its transfer thread the client still answers every request, each with the
// reason, instead of leaving them in flight for ever.
TEST(HttpClientWithoutAThread, FailsEveryRequestWithTheReason) {
    if (!AddressSpaceLimitsWork()) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    // In this style GoogleTest starts the test program afresh for the child instead of carrying on
    // from a plain fork, which matters when other threads may exist in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the memory limit cannot harm other tests, and the
    // alarm ends it if it hangs. Curl is initialised before the limit is set, so that its own
    // setup is not what fails. The 1 MiB left (1u << 20 bytes) is too little for starting a
    // thread. One Poll must then complete the request, and _exit leaves without running
    // destructors. The parent matches the printed text as a regular expression, hence the escaped
    // brackets.
    EXPECT_EXIT(
        {
            ::alarm(30);
            engine::LogCapture log;
            curl_global_init(CURL_GLOBAL_DEFAULT);
            LimitAddressSpaceToCurrentUse(1u << 20);
            auto client = backends::http::MakeCurlHttpClient(HttpClientOptions{});
            auto request = client->Send(Get("https://127.0.0.1:1/config.json"));
            client->Poll();
            std::cerr << "done: " << request->isDone() << "\nkind: " << static_cast<int>(request->errorKind())
                      << "\nerror: " << request->error() << "\nlogged: " << log.Count(request->error())
                      << "\nin flight: " << client->InFlight() << "\n";
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0),
        "done: 1\nkind: " + std::to_string(static_cast<int>(HttpErrorKind::ClientSetup)) +
            "\nerror: HTTP: cannot start a thread \\(Resource temporarily unavailable\\)\nlogged: 1\nin flight: 0\n");
}

TEST(TestServerFixture, NeverAnsweringRouteHoldsUntilTheServerStops) {
    // Held by pointer so that the test can stop the server while the client and its request live
    // on.
    auto server = std::make_unique<ContentServer>();
    HttpClientOptions options;
    options.caBundlePath = server->caFile().string();
    auto client = backends::http::MakeCurlHttpClient(options);
    Response never;
    never.neverAnswer = true;
    server->Serve("/hold", never);

    auto request = client->Send(Get(server->baseUrl() + "/hold"));
    // Waits until the server really holds the answer back; merely having received the request
    // would not prove that the route is being tested.
    ASSERT_TRUE(WaitUntil([&] { return server->HeldAnswers() == 1; }));
    // Here running into the limit is the expected outcome, so this line takes the full 300 ms. The
    // limit is short for that reason.
    EXPECT_FALSE(PollUntilDone(*client, *request, 300ms));
    EXPECT_EQ(server->Requests()[0].status, 0);  // not answered

    const auto started = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);  // not held until the answer that never comes
    // Stopping the server closes the connection, which the client reports as a connection error.
    // The request ends rather than staying in flight.
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ConnectionError);
}

TEST(TestServerFixture, ServesADirectoryWithTheServerAddressFilledIn) {
    ContentServer server;
    // The port is part of the directory name, so two servers running at the same time use
    // different directories.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("kestro-dir-" + std::to_string(server.port()));
    std::filesystem::create_directories(dir / "img");
    std::ofstream(dir / "config.json") << R"({"image":"${server}/content/img/a.png"})";
    // These are 13 bytes: one for \x89, three for PNG and nine for the placeholder. The
    // placeholder is there to show that files served as pictures are passed on as they are, while
    // the one in the JSON file is replaced by the server's address.
    std::ofstream(dir / "img" / "a.png", std::ios::binary) << std::string("\x89PNG${server}", 13);
    server.ServeDirectory("/content", dir);

    HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    auto client = backends::http::MakeCurlHttpClient(options);
    auto config = client->Send(Get(server.baseUrl() + "/content/config.json"));
    auto image = client->Send(Get(server.baseUrl() + "/content/img/a.png"));
    auto missing = client->Send(Get(server.baseUrl() + "/content/nothing.json"));
    // %2e%2e is the encoded form of "..", so this path points above the served directory. It must
    // end in the same 404 as a file that does not exist.
    auto outside = client->Send(Get(server.baseUrl() + "/content/%2e%2e/secret.json"));
    ASSERT_TRUE(PollUntil(*client, [&] { return client->InFlight() == 0; }));

    EXPECT_EQ(config->text(), R"({"image":")" + server.baseUrl() + R"(/content/img/a.png"})");
    EXPECT_EQ(config->responseHeaders().at("content-type"), "application/json");
    EXPECT_EQ(image->text(), std::string("\x89PNG${server}", 13));  // binary files untouched
    EXPECT_EQ(image->responseHeaders().at("content-type"), "image/png");
    EXPECT_EQ(missing->error(), "404 Not Found");
    EXPECT_EQ(outside->error(), "404 Not Found");
    std::filesystem::remove_all(dir);
}

TEST_F(HttpClientTest, TheServerCompressesTextWithGzipOnlyWhenTheRequestAcceptsIt) {
    // One letter repeated 4000 times compresses very well, so an uncompressed answer cannot be
    // explained by gzip bringing no gain. The picture route uses the same bytes, which leaves the
    // content type as the only difference.
    const std::string document(4000, 'k');
    Response json;
    json.body = document;
    json.contentType = "application/json";
    server.Serve("/doc.json", json);
    Response picture;
    picture.body = document;
    picture.contentType = "image/png";
    server.Serve("/pic.png", picture);

    struct Case {
        const char* path;
        const char* accepted;  // nullptr: the client's own list
        bool gzip;
    };
    // The rows cover how the header is read: gzip is found anywhere in the list and in any case, a
    // weight such as q=0.5 still accepts it, and q=0 means it is not wanted. The picture stays
    // uncompressed even for the client's own list, which the first row shows to include gzip.
    const Case cases[] = {
        {"/doc.json", nullptr, true}, {"/doc.json", "gzip", true},      {"/doc.json", "deflate, GZIP;q=0.5, br", true},
        {"/doc.json", "br", false},   {"/doc.json", "gzip;q=0", false}, {"/doc.json", "identity", false},
        {"/pic.png", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " accepting " + (c.accepted ? c.accepted : "the client's list"));
        HttpRequestOptions requestOptions = Get(server.baseUrl() + c.path);
        if (c.accepted) requestOptions.headers.emplace_back("Accept-Encoding", c.accepted);
        auto request = client->Send(requestOptions);
        ASSERT_TRUE(PollUntilDone(*client, *request));
        ASSERT_TRUE(request->succeeded()) << request->error();
        // The text is the full document in every case, so the client unpacks a compressed body
        // itself, also when the caller supplied the header. Content-Encoding stays among the
        // response headers and is what reveals how the body travelled.
        EXPECT_EQ(request->text(), document);
        const auto& headers = request->responseHeaders();
        const auto encoding = headers.find("content-encoding");
        // An absent header counts as an empty string, so a single comparison covers both kinds of
        // case.
        EXPECT_EQ(encoding != headers.end() ? encoding->second : "", c.gzip ? "gzip" : "");
    }
}

TEST(ReasonPhrase, StandardPhrases) {
    EXPECT_EQ(platform::ReasonPhrase(404), "Not Found");
    EXPECT_EQ(platform::ReasonPhrase(500), "Internal Server Error");
    EXPECT_EQ(platform::ReasonPhrase(204), "No Content");
    EXPECT_EQ(platform::ReasonPhrase(429), "Too Many Requests");
    // A code without a standard phrase gives an empty string, so callers that join code and phrase
    // have to expect that.
    EXPECT_EQ(platform::ReasonPhrase(799), "");
}

}  // namespace

}  // namespace kestro::test
