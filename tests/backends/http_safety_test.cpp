// The HTTP client against servers that try to get a secret out of it or make it hold too
// much: every case is refused or bounded, logged, and stopped before the damage.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "content_server/content_server.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/http/http_client.h"
#include "support/safety_deadline.h"

namespace kestro::test {

namespace {

using namespace std::chrono_literals;
using kestro::content::ContentServer;
using kestro::content::RecordedRequest;
using kestro::content::Response;
using platform::HttpErrorKind;
using platform::HttpRequest;
using platform::HttpRequestOptions;
using platform::HttpResult;

// Request() puts this header on every request it builds, so a test can tell from a server's
// records whether the module's headers travelled along.
constexpr const char* kTicketHeader = "X-Ombrix-Ticket";
constexpr const char* kTicket = "ticket-secret-1";

// Looks before it polls, so a request that is already done returns at once. Only the given request
// decides the end, but each Poll() moves the whole client along, which is why tests can wait for
// several requests one after another. False means the deadline passed.
bool PollUntilDone(platform::HttpClient& client, const HttpRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    while (!request.isDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

ContentServer::Options PlainHttp() {
    ContentServer::Options options;
    options.plainHttp = true;
    return options;
}

// A trusted https server reachable as two origins (127.0.0.1 and localhost, one certificate
// for both) and a plain-http server beside it.
class HttpSafety : public ::testing::Test {
public:
    std::unique_ptr<platform::HttpClient> Client(const platform::HttpPolicy& policy) {
        platform::HttpClientOptions options;
        options.caBundlePath = server.caFile().string();
        options.resolve = {"localhost:" + std::to_string(server.port()) + ":127.0.0.1"};
        options.policy = policy;
        return backends::http::MakeCurlHttpClient(options);
    }
    std::string Here(const std::string& path) const { return server.baseUrl() + path; }
    std::string OtherOrigin(const std::string& path) const {
        return "https://localhost:" + std::to_string(server.port()) + path;
    }
    // Works on a copy of the server's records and keeps their order. The path has no query in it:
    // a request for /from?ts=1 is found under /from.
    std::vector<RecordedRequest> At(const ContentServer& s, const std::string& path) const {
        auto requests = s.Requests();
        std::erase_if(requests, [&](const RecordedRequest& r) { return r.path != path; });
        return requests;
    }

    // Declared first, so it is capturing before the servers start and is destroyed after them. The
    // members are public because the tables of cases below reach them through an HttpSafety
    // reference.
    engine::LogCapture log;
    ContentServer server;
    ContentServer plain{PlainHttp()};
};

HttpRequestOptions Request(std::string method, std::string url, std::string body = "") {
    HttpRequestOptions options;
    options.method = std::move(method);
    options.url = std::move(url);
    options.body = std::move(body);
    options.headers = {{kTicketHeader, kTicket}, {"Content-Type", "application/json"}};
    return options;
}

// Ports are known only once the fixture's servers run, so addresses and messages come from
// functions. The test calls setUp before sending, error once the request is done and check last,
// all with the same fixture.
struct HostileCase {
    const char* name;
    // Serves the hostile answer and returns the request the module would make.
    std::function<HttpRequestOptions(HttpSafety&)> setUp;
    HttpResult result;
    HttpErrorKind errorKind;
    std::function<std::string(HttpSafety&)> error;  // also the log line after "HTTP: "
    // What must not have happened on the servers.
    std::function<void(HttpSafety&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileServer : public HttpSafety, public ::testing::WithParamInterface<HostileCase> {};

// The four limits differ, 1 MiB, 2 MiB, 4 MiB and 1000 bytes, so a message that names a number
// also shows which limit stopped the transfer. The rest of the policy, such as the ten redirects,
// stays at its defaults.
platform::HttpPolicy SmallLimits() {
    platform::HttpPolicy policy;
    policy.maxDocumentBytes = 1u << 20;
    policy.maxImageBytes = 2u << 20;
    policy.maxDecodedBytes = 4u << 20;
    policy.maxErrorBodyBytes = 1000;
    return policy;
}

TEST_P(HostileServer, IsRefusedLoggedAndStoppedEarly) {
    const HostileCase& c = GetParam();
    auto client = Client(SmallLimits());
    const HttpRequestOptions options = c.setUp(*this);
    auto request = client->Send(options);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    const std::string error = c.error(*this);
    EXPECT_EQ(request->result(), c.result) << request->error();
    EXPECT_EQ(request->errorKind(), c.errorKind);
    EXPECT_EQ(request->error(), error);
    EXPECT_FALSE(request->succeeded());
    // Only a refusal has to leave no bytes and exactly one log line with the same text as error().
    // The 500 case is a ProtocolError that keeps the start of its body, and its own check looks at
    // the log.
    if (c.result == HttpResult::Refused) {
        EXPECT_TRUE(request->bytes().empty());
        EXPECT_EQ(log.Count("HTTP: " + error), 1) << ::testing::PrintToString(log.Texts());
    }
    c.check(*this);
}

// The server stopped sending long before the whole body: the client closed the transfer.
void SentLittleOf(HttpSafety& t, const ContentServer& s, const std::string& path, std::size_t total) {
    // The server notices the closed connection within a few pieces; its answer then ends.
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    // At() returns a snapshot, so it is taken again each round until the record exists and is
    // marked ended; reading bytes earlier could catch a count that still grows.
    std::vector<RecordedRequest> requests = t.At(s, path);
    while ((requests.empty() || !requests[0].ended) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        requests = t.At(s, path);
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].ended);
    // A quarter leaves room for what socket buffers took before the close was noticed: of 128 MiB,
    // fewer than 32 MiB may have gone out.
    EXPECT_LT(requests[0].bytes, total / 4);
}

// Only a size is given here; the server makes up the content, which the tests below see as 'x'
// when sent plain and as zero bytes after gzip is undone.
Response Generated(std::size_t bytes, int status = 200) {
    Response response;
    response.status = status;
    response.generatedBytes = bytes;
    return response;
}

// Each entry follows the fields of HostileCase: name, setUp, result, errorKind, error, check.
// Several targets are served although they must not be fetched, so that a request let through by
// mistake would succeed and show up in the records.
const HostileCase kHostileCases[] = {
    {"PlainHttpAddress",
     [](HttpSafety& t) {
         t.plain.ServeText("/config.json", "{}");
         return Request("GET", t.plain.baseUrl() + "/config.json");
     },
     HttpResult::Refused, HttpErrorKind::AddressRule,
     [](HttpSafety& t) { return "Refused: plain http is not allowed: " + t.plain.baseUrl() + "/config.json"; },
     [](HttpSafety& t) { EXPECT_TRUE(t.plain.Requests().empty()); }},
    {"RedirectToPlainHttp",
     [](HttpSafety& t) {
         t.server.ServeRedirect("/profile", t.plain.baseUrl() + "/profile");
         t.plain.ServeText("/profile", "{}");
         return Request("GET", t.Here("/profile"));
     },
     HttpResult::Refused, HttpErrorKind::AddressRule,
     [](HttpSafety& t) { return "Refused redirect: plain http is not allowed: " + t.plain.baseUrl() + "/profile"; },
     [](HttpSafety& t) { EXPECT_TRUE(t.plain.Requests().empty()); }},
    {"PostRedirected307ToAnotherOrigin",
     [](HttpSafety& t) {
         // 307 asks for the same method and body again, which would hand the payload to another
         // origin. Both origins are one server here, so an empty record for /collect shows it was
         // not sent under either name.
         t.server.ServeRedirect("/score", t.OtherOrigin("/collect"), 307);
         t.server.ServeText("/collect", "{}");
         return Request("POST", t.Here("/score?ts=1&sign=abc"), R"({"email":"a@b.c"})");
     },
     HttpResult::Refused, HttpErrorKind::AddressRule,
     [](HttpSafety& t) {
         return "Refused redirect: a POST is not sent again to another origin: " + t.OtherOrigin("/collect");
     },
     [](HttpSafety& t) { EXPECT_TRUE(t.At(t.server, "/collect").empty()); }},
    {"PostRedirected308ToPlainHttp",
     [](HttpSafety& t) {
         // This target is another origin as well, yet the plain-http message is expected: that
         // rule is decided before the one about sending a POST again.
         t.server.ServeRedirect("/score", t.plain.baseUrl() + "/collect", 308);
         return Request("POST", t.Here("/score"), R"({"email":"a@b.c"})");
     },
     HttpResult::Refused, HttpErrorKind::AddressRule,
     [](HttpSafety& t) { return "Refused redirect: plain http is not allowed: " + t.plain.baseUrl() + "/collect"; },
     [](HttpSafety& t) { EXPECT_TRUE(t.plain.Requests().empty()); }},
    {"EndlessRedirects",
     [](HttpSafety& t) {
         // The first request and ten followed redirects make the 11 records; the eleventh redirect
         // is the one refused.
         t.server.ServeRedirect("/loop", "/loop");
         return Request("GET", t.Here("/loop"));
     },
     HttpResult::Refused, HttpErrorKind::AddressRule,
     [](HttpSafety& t) { return "Refused redirect: more than 10 redirects: " + t.Here("/loop"); },
     [](HttpSafety& t) { EXPECT_EQ(t.At(t.server, "/loop").size(), 11u); }},
    {"AnnouncedBodyOverTheDocumentLimit",
     [](HttpSafety& t) {
         // 128 << 20 is the 134217728 of the message and 1 << 20 its 1048576. The length is
         // announced, so the refusal need not wait for that much body to arrive.
         t.server.Serve("/big.json", Generated(128u << 20));
         return Request("GET", t.Here("/big.json"));
     },
     HttpResult::Refused, HttpErrorKind::BodyLimit,
     [](HttpSafety& t) {
         return "Refused: the body of " + t.Here("/big.json") +
                " announces 134217728 bytes, over the limit of 1048576 for a document (max_document_bytes); the "
                "transfer was stopped";
     },
     [](HttpSafety& t) { SentLittleOf(t, t.server, "/big.json", 128u << 20); }},
    {"UnannouncedBodyOverTheImageLimit",
     [](HttpSafety& t) {
         // A chunked answer has no length to judge by, so the client has to count what arrives;
         // the message says "more than" the limit instead of giving a total.
         Response response = Generated(128u << 20);
         response.chunked = true;
         response.contentType = "image/png";
         t.server.Serve("/big.png", response);
         auto options = Request("GET", t.Here("/big.png"));
         // The kind picks the limit: a picture may have 2 MiB, where a document would be stopped
         // at 1 MiB.
         options.kind = platform::BodyKind::Image;
         return options;
     },
     HttpResult::Refused, HttpErrorKind::BodyLimit,
     [](HttpSafety& t) {
         return "Refused: the body of " + t.Here("/big.png") +
                " is more than 2097152 bytes, over the limit of 2097152 for a picture (max_image_bytes); the "
                "transfer was stopped";
     },
     [](HttpSafety& t) { SentLittleOf(t, t.server, "/big.png", 128u << 20); }},
    {"GzipBomb",
     [](HttpSafety& t) {
         // Gzip shrinks a uniform body about a thousandfold, so 256 MiB travel as roughly a
         // quarter of a MiB, under the 1 MiB document limit. Only the count of decoded bytes, held
         // to 4 MiB, can stop this one.
         Response response = Generated(256u << 20);
         response.gzip = true;
         t.server.Serve("/bomb.json", response);
         return Request("GET", t.Here("/bomb.json"));
     },
     HttpResult::Refused, HttpErrorKind::BodyLimit,
     [](HttpSafety& t) {
         return "Refused: the body of " + t.Here("/bomb.json") +
                " decodes to more than 4194304 bytes (max_decoded_bytes); the transfer was stopped";
     },
     // The compressed bomb is small enough to sit whole in the socket buffers: what counts is
     // the refusal well before it is inflated.
     [](HttpSafety&) {}},
    {"FailureWithAHugeBody",
     [](HttpSafety& t) {
         // The status decides the result here: a failed answer is cut at 1000 bytes and reported
         // as a ProtocolError, not as a body over its limit, though the transfer is still stopped
         // early.
         t.server.Serve("/config.json", Generated(128u << 20, 500));
         return Request("GET", t.Here("/config.json"));
     },
     HttpResult::ProtocolError, HttpErrorKind::Status,
     [](HttpSafety&) { return std::string("500 Internal Server Error"); },
     [](HttpSafety& t) {
         EXPECT_TRUE(t.log.Contains("HTTP: the 500 answer of " + t.Here("/config.json") +
                                    " is longer than 1000 bytes (max_error_body_bytes): only its start is kept"));
         SentLittleOf(t, t.server, "/config.json", 128u << 20);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Redirects from a server that stands in for a public one (its address taken as public) to
// loopback, link-local and private addresses: refused before any connection to them.
struct LocalTargetCase {
    const char* name;
    int status;
    const char* method;
    std::function<std::string(HttpSafety&)> target;  // where the public server redirects to
    std::string address;                             // what the target's name leads to
};

void PrintTo(const LocalTargetCase& c, std::ostream* out) { *out << c.name; }

class RedirectFromPublicToLocal : public HttpSafety, public ::testing::WithParamInterface<LocalTargetCase> {};

std::string AtPort(HttpSafety& t, const std::string& host, const std::string& path = "/admin") {
    return "https://" + host + ":" + std::to_string(t.server.port()) + path;
}

TEST_P(RedirectFromPublicToLocal, IsRefusedWithTheRuleAndNeverConnects) {
    const LocalTargetCase& c = GetParam();
    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    // Gives intranet.test a private address without asking any name server, so the case checks
    // that the resolved address is judged and not just the text of the name.
    options.resolve = {"intranet.test:" + std::to_string(server.port()) + ":10.20.30.40"};
    options.takenAsPublic = {"127.0.0.1"};
    auto client = backends::http::MakeCurlHttpClient(options);
    const std::string target = c.target(*this);
    server.ServeRedirect("/from", target, c.status);
    auto request = client->Send(Request(c.method, Here("/from"), c.method == std::string("GET") ? "" : "payload"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    const std::string error = "Refused redirect: " + target + " leads to the local address " + c.address +
                              ", and a request that began at a public address never reaches loopback, link-local or "
                              "private addresses";
    EXPECT_EQ(request->result(), HttpResult::Refused) << request->error();
    EXPECT_EQ(request->errorKind(), HttpErrorKind::LocalAddress);
    EXPECT_EQ(request->error(), error);
    EXPECT_EQ(log.Count("HTTP: " + error), 1) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(server.Requests().size(), 1u) << "only the public hop reached a server";
}

// Two suites share this table; status matters only where the address is reached by a redirect. The
// address is written as the message prints it: no brackets around IPv6, and the resolved address
// for intranet.test. The last entry goes to the same place as the first, but as a POST that a 303
// turns into a GET, so a change of method must not lift the rule.
const std::vector<LocalTargetCase> kLocalTargets = {
    LocalTargetCase{"OtherLoopbackAddress", 302, "GET", [](HttpSafety& t) { return AtPort(t, "127.0.0.2"); },
                    "127.0.0.2"},
    LocalTargetCase{"Ipv6Loopback", 301, "GET", [](HttpSafety& t) { return AtPort(t, "[::1]"); }, "::1"},
    LocalTargetCase{"Ipv4MappedLoopback", 303, "GET", [](HttpSafety& t) { return AtPort(t, "[::ffff:127.0.0.3]"); },
                    "::ffff:127.0.0.3"},
    LocalTargetCase{"Unspecified", 302, "GET", [](HttpSafety& t) { return AtPort(t, "0.0.0.0"); }, "0.0.0.0"},
    LocalTargetCase{"PrivateTen", 307, "GET", [](HttpSafety&) { return std::string("https://10.0.0.1/admin"); },
                    "10.0.0.1"},
    LocalTargetCase{"Private172", 308, "GET", [](HttpSafety&) { return std::string("https://172.16.5.4/admin"); },
                    "172.16.5.4"},
    LocalTargetCase{"Private192", 302, "GET", [](HttpSafety&) { return std::string("https://192.168.1.1/"); },
                    "192.168.1.1"},
    LocalTargetCase{"LinkLocalMetadata", 302, "GET",
                    [](HttpSafety&) { return std::string("https://169.254.169.254/latest/meta-data"); },
                    "169.254.169.254"},
    LocalTargetCase{"UniqueLocalIpv6", 302, "GET", [](HttpSafety&) { return std::string("https://[fd00::1]/admin"); },
                    "fd00::1"},
    LocalTargetCase{"NameResolvingToPrivate", 302, "GET", [](HttpSafety& t) { return AtPort(t, "intranet.test"); },
                    "10.20.30.40"},
    LocalTargetCase{"PostTurnedGetBy303ToLoopback", 303, "POST", [](HttpSafety& t) { return AtPort(t, "127.0.0.2"); },
                    "127.0.0.2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RedirectFromPublicToLocal, ::testing::ValuesIn(kLocalTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// The same addresses named by a document that came from a public address: refused before any
// connection, whatever the address the request itself begins at.
class NamedByAPublicDocument : public HttpSafety, public ::testing::WithParamInterface<LocalTargetCase> {};

TEST_P(NamedByAPublicDocument, IsRefusedWithTheRuleAndNeverConnects) {
    const LocalTargetCase& c = GetParam();
    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    options.resolve = {"intranet.test:" + std::to_string(server.port()) + ":10.20.30.40"};
    // No address is taken as public for this client, so the refusal can come only from
    // namedByPublicDocument below.
    auto client = backends::http::MakeCurlHttpClient(options);
    const std::string target = c.target(*this);
    auto named = Request(c.method, target, c.method == std::string("GET") ? "" : "payload");
    named.namedByPublicDocument = true;
    auto request = client->Send(named);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    // The target is asked for directly, with no redirect, so the message begins "Refused:" and
    // mentions the document instead.
    const std::string error = "Refused: " + target +
                              " (named by a document from a public address) leads to the local "
                              "address " +
                              c.address +
                              ", and a request that began at a public address never "
                              "reaches loopback, link-local or private addresses";
    EXPECT_EQ(request->errorKind(), HttpErrorKind::LocalAddress);
    EXPECT_EQ(request->error(), error);
    EXPECT_EQ(log.Count("HTTP: " + error), 1) << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(server.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedByAPublicDocument, ::testing::ValuesIn(kLocalTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the addresses an answer names count as named at a public address: as the request
// began, or as the document that named it.
TEST_F(HttpSafety, AnAnswerSaysWhetherItCameFromAPublicAddress) {
    server.ServeText("/doc.json", "{}");
    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    auto local = backends::http::MakeCurlHttpClient(options);
    options.takenAsPublic = {"127.0.0.1"};
    auto standIn = backends::http::MakeCurlHttpClient(options);
    const auto origin = [&](platform::HttpClient& client) {
        auto request = client.Send(Request("GET", Here("/doc.json")));
        EXPECT_TRUE(PollUntilDone(client, *request));
        EXPECT_TRUE(request->succeeded()) << request->error();
        return request->publicOrigin();
    };
    EXPECT_FALSE(origin(*local)) << "a development server";
    EXPECT_TRUE(origin(*standIn));
}

TEST_F(HttpSafety, ARedirectChainFromAPublicServerIsRefusedAtItsFirstLocalHop) {
    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    options.takenAsPublic = {"127.0.0.1"};
    auto client = backends::http::MakeCurlHttpClient(options);
    server.ServeRedirect("/a", "/b");
    server.ServeRedirect("/b", Here("/c"), 307);
    server.ServeRedirect("/c", AtPort(*this, "127.0.0.9", "/d"), 308);
    auto request = client->Send(Request("GET", Here("/a")));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->errorKind(), HttpErrorKind::LocalAddress);
    EXPECT_EQ(request->error(), "Refused redirect: " + AtPort(*this, "127.0.0.9", "/d") +
                                    " leads to the local address 127.0.0.9, and a request that began at a public "
                                    "address never reaches loopback, link-local or private addresses");
    EXPECT_EQ(server.CountRequests("/c"), 1);
    EXPECT_EQ(server.CountRequests("/d"), 0);
}

// The development case: a request that begins at a local server may go on to local addresses,
// and its redirects reach the same server under another name.
TEST_F(HttpSafety, ARequestThatBeganAtALocalAddressMayBeRedirectedToAnother) {
    auto client = Client(platform::HttpPolicy{});
    server.ServeRedirect("/from", OtherOrigin("/to"));
    server.ServeText("/to", "arrived");
    server.ServeRedirect("/elsewhere", AtPort(*this, "127.0.0.2"));
    auto allowed = client->Send(Request("GET", Here("/from")));
    auto unserved = client->Send(Request("GET", Here("/elsewhere")));
    ASSERT_TRUE(PollUntilDone(*client, *allowed));
    ASSERT_TRUE(PollUntilDone(*client, *unserved));
    EXPECT_TRUE(allowed->succeeded()) << allowed->error();
    EXPECT_EQ(allowed->text(), "arrived");
    // Nothing listens on 127.0.0.2: the connection fails, no address rule stops it.
    EXPECT_EQ(unserved->errorKind(), HttpErrorKind::Network) << unserved->error();
    EXPECT_FALSE(log.ContainsPrefix("HTTP: Refused"));
}

TEST_F(HttpSafety, FailedAnswerKeepsOnlyTheStartOfItsBody) {
    auto client = Client(SmallLimits());
    // 5000 bytes against a limit of 1000 for error bodies: the first 1000 stay readable and the
    // rest is dropped, while the 503 is still reported as a ProtocolError.
    server.Serve("/config.json", Generated(5000, 503));
    auto request = client->Send(Request("GET", Here("/config.json")));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_EQ(request->result(), HttpResult::ProtocolError);
    EXPECT_EQ(request->responseCode(), 503);
    EXPECT_EQ(request->text(), std::string(1000, 'x'));
}

TEST_F(HttpSafety, BodiesWithinTheLimitsArriveWhole) {
    auto client = Client(SmallLimits());
    // Exactly the document limit of 1 MiB, which is inclusive: a body of this size is not refused.
    Response exact = Generated(1u << 20);
    server.Serve("/exact.json", exact);
    // 3 MiB decoded is over the document limit and still arrives, since that limit applies to the
    // bytes received, here far fewer; the decoded size is held to 4 MiB.
    Response inflating = Generated(3u << 20);
    inflating.gzip = true;
    server.Serve("/inflating.json", inflating);
    auto first = client->Send(Request("GET", Here("/exact.json")));
    auto second = client->Send(Request("GET", Here("/inflating.json")));
    ASSERT_TRUE(PollUntilDone(*client, *first));
    ASSERT_TRUE(PollUntilDone(*client, *second));
    EXPECT_TRUE(first->succeeded()) << first->error();
    EXPECT_EQ(first->bytes().size(), 1u << 20);
    EXPECT_TRUE(second->succeeded()) << second->error();
    EXPECT_EQ(second->bytes(), std::vector<std::uint8_t>(3u << 20, 0));
}

// Redirects the client follows: the module's headers and body stay with their own origin.
struct RedirectCase {
    const char* name;
    int status;
    const char* method;
    bool crossOrigin;
    const char* method2;  // what the target sees
    bool bodyArrives;
    bool headersArrive;
};

void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.name; }

class FollowedRedirect : public HttpSafety, public ::testing::WithParamInterface<RedirectCase> {};

// The one server records both hops: /from has to show the ticket, so its absence at /to is the
// client's doing and not a header that was never sent. Content-Type has to come or go together
// with the ticket.
TEST_P(FollowedRedirect, CarriesTheRequestsOwnHeadersAndBodyOnlyToItsOrigin) {
    const RedirectCase& c = GetParam();
    auto client = Client(platform::HttpPolicy{});
    server.ServeRedirect("/from", c.crossOrigin ? OtherOrigin("/to") : Here("/to"), c.status);
    server.ServeText("/to", "arrived");
    auto request = client->Send(Request(c.method, Here("/from?ts=1"), c.method == std::string("GET") ? "" : "payload"));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->text(), "arrived");

    const auto origin = At(server, "/from");
    ASSERT_EQ(origin.size(), 1u);
    EXPECT_EQ(origin[0].headers.at(kTicketHeader), kTicket);
    const auto target = At(server, "/to");
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0].method, c.method2);
    EXPECT_EQ(target[0].body, c.bodyArrives ? "payload" : "");
    EXPECT_EQ(target[0].headers.contains(kTicketHeader), c.headersArrive);
    EXPECT_EQ(target[0].headers.contains("Content-Type"), c.headersArrive);
}

// The 301, 302 and 303 cases are followed with a GET and no body, so even a POST may go on to
// another origin; 307 and 308 repeat the method and body and appear only within one origin, since
// a POST repeated elsewhere is refused. Headers depend on the origin alone: they arrive in the
// three same-origin cases and in none of the four others.
INSTANTIATE_TEST_SUITE_P(Cases, FollowedRedirect,
                         ::testing::Values(RedirectCase{"SameOrigin302Get", 302, "GET", false, "GET", false, true},
                                           RedirectCase{"OtherOrigin302Get", 302, "GET", true, "GET", false, false},
                                           RedirectCase{"OtherOrigin301Get", 301, "GET", true, "GET", false, false},
                                           RedirectCase{"SameOrigin307Post", 307, "POST", false, "POST", true, true},
                                           RedirectCase{"SameOrigin308Post", 308, "POST", false, "POST", true, true},
                                           RedirectCase{"OtherOrigin303Post", 303, "POST", true, "GET", false, false},
                                           RedirectCase{"OtherOrigin302Post", 302, "POST", true, "GET", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpSafety, RedirectWithAHugeBodyIsFollowedWithoutReadingTheBody) {
    auto client = Client(SmallLimits());
    // The body is far over the 1 MiB document limit, but as it belongs to the redirect it is not
    // held against the document that follows.
    Response redirect = Generated(128u << 20, 302);
    redirect.headers["Location"] = "/to";
    server.Serve("/from", redirect);
    server.ServeText("/to", "arrived");
    auto request = client->Send(Request("GET", Here("/from")));
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(request->text(), "arrived");
    SentLittleOf(*this, server, "/from", 128u << 20);
}

TEST_F(HttpSafety, CertificateHandlerIsAskedForTheRedirectTargetsHost) {
    auto client = Client(platform::HttpPolicy{});
    server.ServeRedirect("/from", OtherOrigin("/to"));
    server.ServeText("/to", "arrived");
    // The handler captures this pointer by value, so the list and its mutex live as long as any
    // copy of the handler. The lock covers a handler called on a thread other than the test's.
    auto hosts = std::make_shared<std::pair<std::mutex, std::vector<std::string>>>();
    HttpRequestOptions options = Request("GET", Here("/from"));
    options.certificateHandler = [hosts](std::span<const std::uint8_t>, const std::string& host) {
        std::lock_guard lock(hosts->first);
        hosts->second.push_back(host);
        return true;
    };
    auto request = client->Send(options);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    std::lock_guard lock(hosts->first);
    // One call for each hop, in order: the handler has to hear the host it is about to talk to,
    // not the host the request began with.
    EXPECT_EQ(hosts->second, (std::vector<std::string>{"127.0.0.1", "localhost"}));
}

TEST_F(HttpSafety, PlainHttpAllowedForDevelopmentIsLoggedOnceAndNeverCarriesACertificateCheck) {
    platform::HttpPolicy policy;
    policy.allowPlainHttp = true;
    auto client = Client(policy);
    // Nothing has been requested yet: the notice comes from the client itself, and the second
    // count at the end shows that three requests do not repeat it.
    client->Poll();
    EXPECT_EQ(log.Count("HTTP: plain http is allowed (allow_plain_http): for local development only"), 1);
    plain.ServeText("/config.json", "{}");
    plain.ServeRedirect("/moved", "/config.json");
    // Allowing plain http does not cover a fall from https: the same address that may be asked for
    // directly is refused as a redirect from an https server.
    server.ServeRedirect("/downgrade", plain.baseUrl() + "/config.json");

    auto allowed = client->Send(Request("GET", plain.baseUrl() + "/moved"));
    HttpRequestOptions checked = Request("GET", plain.baseUrl() + "/config.json");
    // Accepts everything, so the refusal can't be the handler's own; a plain-http request has no
    // certificate to show it.
    checked.certificateHandler = [](std::span<const std::uint8_t>, const std::string&) { return true; };
    auto withHandler = client->Send(checked);
    auto downgrade = client->Send(Request("GET", Here("/downgrade")));
    for (const auto* request : {&allowed, &withHandler, &downgrade}) ASSERT_TRUE(PollUntilDone(*client, **request));

    EXPECT_TRUE(allowed->succeeded()) << allowed->error();
    EXPECT_EQ(allowed->text(), "{}");
    EXPECT_EQ(withHandler->result(), HttpResult::Refused);
    EXPECT_EQ(withHandler->error(),
              "Refused: a request that checks the certificate needs https: " + plain.baseUrl() + "/config.json");
    EXPECT_EQ(downgrade->result(), HttpResult::Refused);
    EXPECT_EQ(downgrade->error(), "Refused redirect: plain http is not allowed: " + plain.baseUrl() + "/config.json");
    EXPECT_EQ(At(plain, "/config.json").size(), 1u);  // only the allowed request's hop
    EXPECT_EQ(log.Count("HTTP: plain http is allowed (allow_plain_http): for local development only"), 1);
}

TEST_F(HttpSafety, TransfersBeyondTheLimitWaitTheirTurnAndAllComplete) {
    platform::HttpPolicy policy;
    policy.maxTransfersInFlight = 4;
    auto client = Client(policy);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    server.ServeHandler("/slow", [&](const RecordedRequest&) {
        const int now = ++running;
        int seen = most.load();
        // A failed exchange reloads seen with the current most, so the loop ends either with now
        // stored or with an equal or higher value already there.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {}
        // Gives answers time to overlap; with instant answers the lower bound of 2 below could
        // fail even though transfers run side by side.
        std::this_thread::sleep_for(20ms);
        --running;
        Response response;
        response.body = "ok";
        return response;
    });
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 40; ++i) requests.push_back(client->Send(Request("GET", Here("/slow?i=" + std::to_string(i)))));
    // Waiting requests count as in flight too: with a limit of 4, all 40 are reported before the
    // first Poll().
    EXPECT_EQ(client->InFlight(), 40);
    for (const auto& request : requests) ASSERT_TRUE(PollUntilDone(*client, *request));
    for (const auto& request : requests) EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(server.CountRequests("/slow"), 40);
    EXPECT_LE(most.load(), 4);
    EXPECT_GE(most.load(), 2);  // they do run side by side
    EXPECT_EQ(client->InFlight(), 0);
}

TEST_F(HttpSafety, QueuedRequestsReleasedBeforeTheirTurnAreNeverSent) {
    platform::HttpPolicy policy;
    policy.maxTransfersInFlight = 1;
    auto client = Client(policy);
    Response held;
    held.delayMs = 200;
    held.body = "first";
    server.Serve("/first", held);
    server.ServeText("/queued", "queued");
    auto first = client->Send(Request("GET", Here("/first")));
    std::vector<std::shared_ptr<HttpRequest>> queued;
    for (int i = 0; i < 100; ++i) queued.push_back(client->Send(Request("GET", Here("/queued"))));
    // These handles are what keeps the queued requests wanted. Once they are dropped, InFlight()
    // has fallen from 101 to 1 after the next Poll().
    queued.clear();
    client->Poll();
    EXPECT_EQ(client->InFlight(), 1);
    ASSERT_TRUE(PollUntilDone(*client, *first));
    EXPECT_TRUE(first->succeeded());
    // One at a time and in order: a released request still going out would go before this one.
    auto after = client->Send(Request("GET", Here("/queued?after")));
    ASSERT_TRUE(PollUntilDone(*client, *after));
    // The query is not part of the path, so the one record is the request sent last; any of the
    // hundred going out would have raised the count.
    EXPECT_EQ(server.CountRequests("/queued"), 1);
}

}  // namespace

}  // namespace kestro::test
