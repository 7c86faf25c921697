/*
 * Checks an HTTP client that replies from a table of answers and failures keyed by URL. Sending
 * only queues a request and hands back a shared handle; polling is the step that completes it. So
 * each test fills the table, sends, polls and then reads the outcome from the handles, counting
 * polls instead of waiting on a clock.
 */
#include "kestro/backends/desktop/in_memory_http_client.h"

#include <gtest/gtest.h>

namespace kestro::test {

namespace {

using backends::desktop::InMemoryHttpClient;
using platform::HttpErrorKind;
using platform::HttpResult;

platform::HttpRequestOptions Get(const std::string& url) {
    platform::HttpRequestOptions options;
    options.url = url;
    return options;
}

TEST(InMemoryHttpClientTest, AnswersInTheNextNetworkStepFromItsTable) {
    InMemoryHttpClient http;
    http.Answer("https://a.test/doc", "{}", 200, {{"content-type", "application/json"}});
    http.Answer("https://a.test/gone", "", 410);
    http.Fail("https://a.test/down", HttpErrorKind::Network, "Couldn't connect to server");
    http.Fail("https://a.test/big", HttpErrorKind::BodyLimit, "Refused: too big");
    auto doc = http.Send(Get("https://a.test/doc"));
    auto gone = http.Send(Get("https://a.test/gone"));
    auto down = http.Send(Get("https://a.test/down"));
    auto big = http.Send(Get("https://a.test/big"));
    auto unknown = http.Send(Get("https://a.test/unknown"));
    // Send must not complete anything itself: all five requests, the unlisted URL included, stay
    // in flight until the Poll below.
    EXPECT_FALSE(doc->isDone());
    EXPECT_EQ(http.InFlight(), 5);

    http.Poll();
    EXPECT_EQ(http.InFlight(), 0);
    EXPECT_TRUE(doc->succeeded());
    EXPECT_EQ(doc->text(), "{}");
    EXPECT_EQ(doc->responseHeaders().at("content-type"), "application/json");
    // Each row refers to a request owned by a handle above, so the handles must outlive the loop.
    // Entries made with Fail report status 0, while the 410 answer and the URL missing from the
    // table (404) both end as protocol errors.
    const struct {
        const platform::HttpRequest& request;
        HttpResult result;
        HttpErrorKind kind;
        long status;
        std::string error;
    } failures[] = {
        {*gone, HttpResult::ProtocolError, HttpErrorKind::Status, 410, "410 Gone"},
        {*down, HttpResult::ConnectionError, HttpErrorKind::Network, 0, "Couldn't connect to server"},
        {*big, HttpResult::Refused, HttpErrorKind::BodyLimit, 0, "Refused: too big"},
        {*unknown, HttpResult::ProtocolError, HttpErrorKind::Status, 404, "404 Not Found"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.error);
        EXPECT_TRUE(f.request.isDone());
        EXPECT_EQ(f.request.result(), f.result);
        EXPECT_EQ(f.request.errorKind(), f.kind);
        EXPECT_EQ(f.request.responseCode(), f.status);
        EXPECT_EQ(f.request.error(), f.error);
    }
    EXPECT_EQ(http.CountRequests("https://a.test/doc"), 1);
    EXPECT_EQ(http.Requests().size(), 5u);
}

TEST(InMemoryHttpClientTest, DelayedAnswersWaitTheirStepsAndReleasedOrAbortedRequestsAreNeverCompleted) {
    InMemoryHttpClient http;
    http.Answer("https://a.test/slow", "slow");
    // A delay of 2 lets two polls pass, so the request completes on the third.
    http.Delay("https://a.test/slow", 2);
    auto slow = http.Send(Get("https://a.test/slow"));
    auto aborted = http.Send(Get("https://a.test/slow"));
    aborted->Abort();
    // Keeping only a weak pointer drops the returned handle at the end of this statement. If the
    // client held the request strongly, expired() below would be false.
    std::weak_ptr<platform::HttpRequest> released = http.Send(Get("https://a.test/slow"));
    http.Poll();
    http.Poll();
    EXPECT_FALSE(slow->isDone());
    // Three were sent, but the aborted and the released one no longer count.
    EXPECT_EQ(http.InFlight(), 1);
    http.Poll();
    EXPECT_EQ(slow->text(), "slow");
    EXPECT_EQ(aborted->result(), HttpResult::Aborted);
    EXPECT_TRUE(aborted->bytes().empty());
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(http.InFlight(), 0);
}

}  // namespace

}  // namespace kestro::test
