/*
 * Exercises the generic JSON fetcher through a small probe model and an in-memory HTTP fake. A
 * test registers an answer, calls GetConfig and lets the world settle, then compares the
 * listener's counts, the fetcher's Model and the log. Three outcomes are told apart: a mapped body
 * replaces Model and raises ResponseReceived, a failed request or a missing body raises
 * CriticalError and keeps Model, and a body that cannot be mapped is only logged. Later tests
 * cover values of the wrong type, overlapping requests and destruction while a request is pending.
 */
#include "kestro/net/server_communicator_generic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_fixture.h"

namespace kestro::test {

namespace {

using kestro::test::InMemoryNetTest;

// One element of the list in ProbeModel. Fields hands each key with a reference to its member to
// the callable, so the strings here must match the JSON keys exactly.
struct ProbeItem {
    std::string name;
    // The explicit zero is the value that remains when the document's count has the wrong type.
    int count = 0;
    template <class F>
    void Fields(F& f) {
        f("name", name);
        f("count", count);
    }
};

// The top-level record, with one plain field and one list of nested records, so that mapping has
// to descend and error paths such as $.data[0].count can arise.
struct ProbeModel {
    std::string title;
    std::vector<ProbeItem> data;
    template <class F>
    void Fields(F& f) {
        f("title", title);
        f("data", data);
    }
};

// Passes itself to the base as the concrete type and adds nothing, so the tests see the base's
// behaviour alone.
class ProbeFetcher : public ServerCommunicatorGeneric<ProbeFetcher, ProbeModel> {};

// Counts what the fetcher announces.
struct Listener {
    int responses = 0;
    int errors = 0;
    // Holds copies, so earlier documents stay readable after a later one has replaced the
    // fetcher's Model.
    std::vector<ProbeModel> received;
    // Both handlers capture this and are not removed, so the listener must outlive the last
    // notification from the fetcher.
    void Attach(ProbeFetcher& fetcher) {
        fetcher.ResponseReceived.Add([this](const ProbeModel& m) {
            ++responses;
            received.push_back(m);
        });
        fetcher.CriticalError.Add([this] { ++errors; });
    }
};

class GenericFetcherTest : public InMemoryNetTest {
protected:
    // Loads a scene with a new fetcher on each call; a test that calls it in a loop gets a
    // separate one per round.
    ProbeFetcher& Fetcher() {
        ProbeFetcher* made = nullptr;
        Load([&](engine::Scene& s) { made = &Add<ProbeFetcher>(s, "Probe"); });
        return *made;
    }

    // Loads a first document so that later failures have something to keep.
    void Prime(ProbeFetcher& fetcher) {
        http.Answer(Url("/first"), R"({"title":"first","data":[{"name":"a","count":1}]})");
        fetcher.GetConfig(Url("/first"));
        Settle();
        // A fatal assertion in a helper leaves only the helper, and the calling test carries on.
        ASSERT_EQ(fetcher.Model.title, "first");
    }
};

TEST_F(GenericFetcherTest, MapsTheBodyStoresItAndNotifiesWithTheStoredRecord) {
    const std::string body = R"({"title":"t","data":[{"name":"a","count":2,"colour":"red"}],"other":5})";
    http.Answer(Url("/doc"), body);
    auto& fetcher = Fetcher();
    Listener listener;
    listener.Attach(fetcher);
    // Keeps the address of the argument, so that the check below proves identity with the stored
    // Model and not just equal content.
    const ProbeModel* seen = nullptr;
    fetcher.ResponseReceived.Add([&](const ProbeModel& m) { seen = &m; });

    // The answer was registered without the query, yet it serves this address; the recorded
    // request keeps the query in full.
    fetcher.GetConfig(Url("/doc?x=1"), {{"X-First", "1"}, {"Accept", "application/json"}});
    EXPECT_EQ(listener.responses, 0) << "completion is never seen in the calling frame";
    Settle();

    ASSERT_EQ(listener.responses, 1);
    EXPECT_EQ(listener.errors, 0);
    EXPECT_EQ(seen, &fetcher.Model);
    EXPECT_EQ(fetcher.Model.title, "t");
    ASSERT_EQ(fetcher.Model.data.size(), 1u);
    EXPECT_EQ(fetcher.Model.data[0].name, "a");
    EXPECT_EQ(fetcher.Model.data[0].count, 2);

    const auto& requests = http.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].url, Url("/doc?x=1"));
    const HeaderMap sent{{"X-First", "1"}, {"Accept", "application/json"}};
    // Equality in both directions: the caller's headers are all sent, and no others are recorded.
    EXPECT_EQ(requests[0].headers, sent);
    EXPECT_TRUE(requests[0].body.empty());

    const int getting = log().IndexOf("Getting Config: " + Url("/doc?x=1"));
    const int received = log().IndexOf("Request done: " + body);
    const int setting = log().IndexOf("Setting Config model: " + body);
    // With this index at zero or above, a negative index for a later line would fail its
    // comparison as well.
    ASSERT_GE(getting, 0);
    EXPECT_GT(received, getting);
    EXPECT_GT(setting, received);
}

TEST_F(GenericFetcherTest, FailedRequestRaisesCriticalErrorOnceAndKeepsTheModel) {
    auto& fetcher = Fetcher();
    Prime(fetcher);
    // Attached after the first document was delivered, so the counts cover only the request under
    // test.
    Listener listener;
    listener.Attach(fetcher);

    // No answer is registered for this address, and the fake then replies with 404.
    fetcher.GetConfig(Url("/missing"));
    Settle();

    EXPECT_EQ(listener.errors, 1);
    EXPECT_EQ(listener.responses, 0);
    EXPECT_EQ(fetcher.Model.title, "first");
    EXPECT_EQ(fetcher.Model.data.size(), 1u);
    EXPECT_TRUE(log().Contains("Request failed: 404 Not Found"));
    // An HTML error page would start with this character; the body of a failed request must not be
    // logged as a completed one.
    EXPECT_FALSE(log().ContainsPrefix("Request done: <"));
}

TEST_F(GenericFetcherTest, EveryKindOfFailureRaisesCriticalErrorWithItsTextAndKeepsTheModel) {
    using platform::HttpErrorKind;
    // The kinds differ but the outcome must not: one CriticalError each, with the error text
    // passed on unchanged to the log.
    const struct {
        HttpErrorKind kind;
        std::string error;
    } cases[] = {
        {HttpErrorKind::Network, "Couldn't connect to server"},
        {HttpErrorKind::Tls, "SSL certificate problem: unable to get local issuer certificate"},
        {HttpErrorKind::AddressRule, "Refused redirect: plain http is not allowed: http://content.test/doc"},
        {HttpErrorKind::BodyLimit, "Refused: the body of https://content.test/doc announces 99999999 bytes"},
    };
    auto& fetcher = Fetcher();
    Prime(fetcher);
    Listener listener;
    listener.Attach(fetcher);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        http.Fail(Url("/doc"), c.kind, c.error);
        fetcher.GetConfig(Url("/doc"));
        Settle();
        // The log is not cleared between rounds, but each text is different, so a match cannot
        // come from an earlier case.
        EXPECT_TRUE(log().Contains("Request failed: " + c.error));
    }
    // One listener serves all four cases, so the count adds up to one per failure.
    EXPECT_EQ(listener.errors, 4);
    EXPECT_EQ(listener.responses, 0);
    EXPECT_EQ(fetcher.Model.title, "first");
}

// No body means no record for subscribers that expect one: a failure that keeps the model.
TEST_F(GenericFetcherTest, ResponseWithoutBodyCountsAsFailure) {
    // 204 is a success status, so the missing body alone makes this a failure.
    http.Answer(Url("/empty"), "", 204);
    auto& fetcher = Fetcher();
    Prime(fetcher);
    Listener listener;
    listener.Attach(fetcher);

    fetcher.GetConfig(Url("/empty"));
    Settle();

    EXPECT_EQ(listener.errors, 1);
    EXPECT_EQ(listener.responses, 0);
    EXPECT_EQ(fetcher.Model.title, "first");
    EXPECT_TRUE(log().Contains("Request failed: 204 No Content: the response has no body"));
}

TEST_F(GenericFetcherTest, BodyThatCannotBeMappedChangesNothingAndRaisesNothing) {
    // Plain text, an array, a string and a document cut off inside a value: two are valid JSON
    // whose top level is not an object, and two are not valid JSON.
    const std::vector<std::string> bodies = {"not json", R"([{"title":"array"}])", "\"text\"", R"({"title":"cut off)"};
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        http.Answer(Url("/bad"), body);
        auto& fetcher = Fetcher();
        Prime(fetcher);
        Listener listener;
        listener.Attach(fetcher);
        // Cleared after priming, so the line looked for below comes from the bad body.
        log().Clear();

        fetcher.GetConfig(Url("/bad"));
        Settle();

        EXPECT_EQ(listener.responses, 0);
        // Unlike a failed request, an unreadable body does not raise CriticalError, so subscribers
        // hear nothing at all.
        EXPECT_EQ(listener.errors, 0);
        EXPECT_EQ(fetcher.Model.title, "first");
        EXPECT_EQ(fetcher.Model.data.size(), 1u);
        EXPECT_TRUE(log().ContainsPrefix("Cannot read the document: $"));
    }
}

TEST_F(GenericFetcherTest, AValueOfTheWrongTypeIsLoggedAndTheRestOfTheDocumentDelivered) {
    // The title and the first count have the wrong type; the second count is correct and must
    // still arrive as 3.
    http.Answer(Url("/typo"), R"({"title":5,"data":[{"name":"b","count":"two"},{"name":"c","count":3}]})");
    auto& fetcher = Fetcher();
    Prime(fetcher);
    Listener listener;
    listener.Attach(fetcher);

    fetcher.GetConfig(Url("/typo"));
    Settle();

    ASSERT_EQ(listener.responses, 1);
    // The title was "first" before this request, so an empty one shows that mapping starts from a
    // new record and not from the stored Model.
    EXPECT_EQ(fetcher.Model.title, "") << "a fresh record: nothing is kept from the earlier document";
    ASSERT_EQ(fetcher.Model.data.size(), 2u);
    EXPECT_EQ(fetcher.Model.data[0].name, "b");
    EXPECT_EQ(fetcher.Model.data[0].count, 0);
    EXPECT_EQ(fetcher.Model.data[1].count, 3);
    EXPECT_TRUE(log().Contains("$.title: expected a string, got an integer; the field keeps its initial value"));
    EXPECT_TRUE(
        log().Contains("$.data[0].count: expected an integer, got a string; the field keeps its initial value"));
}

TEST_F(GenericFetcherTest, ManyValuesOfTheWrongTypeAreLoggedUpToALimitAndCounted) {
    std::string items;
    // The condition puts a comma before every element except the first, giving 1000 items with one
    // wrong value each.
    for (int i = 0; i < 1000; ++i) items += std::string(i ? "," : "") + R"({"count":"x"})";
    http.Answer(Url("/many"), R"({"data":[)" + items + "]}");
    auto& fetcher = Fetcher();
    log().Clear();
    fetcher.GetConfig(Url("/many"));
    Settle();

    // The limit applies to logging alone: all 1000 records are delivered.
    EXPECT_EQ(fetcher.Model.data.size(), 1000u);
    int warnings = 0;
    for (const auto& line : log().Lines()) warnings += line.level == engine::LogLevel::Warning ? 1 : 0;
    // The one added is the closing summary line.
    EXPECT_EQ(warnings, static_cast<int>(platform::json::kLoggedTypeErrors) + 1);
    // Index 19 is the twentieth item and the last to get its own line, so the summary counts 1000
    // - 20 = 980.
    EXPECT_TRUE(
        log().Contains("$.data[19].count: expected an integer, got a string; the field keeps its initial value"));
    EXPECT_TRUE(log().Contains("980 more values of the wrong type keep their fields' initial values"));
}

TEST_F(GenericFetcherTest, EachDocumentIsAFreshRecordAndReachesOnlyThoseSubscribedBeforeIt) {
    auto& fetcher = Fetcher();
    Prime(fetcher);
    Listener late;
    late.Attach(fetcher);
    // Subscribing does not replay the document that is already stored.
    EXPECT_EQ(late.responses, 0);

    http.Answer(Url("/second"), R"({"title":"second"})");
    fetcher.GetConfig(Url("/second"));
    Settle();

    ASSERT_EQ(late.responses, 1);
    EXPECT_EQ(late.received[0].title, "second");
    EXPECT_TRUE(fetcher.Model.data.empty()) << "an absent list is empty, not the previous one";
}

TEST_F(GenericFetcherTest, ConcurrentRequestsBothCompleteAndTheLastToFinishStays) {
    http.Answer(Url("/slow"), R"({"title":"slow"})");
    // Holds back the answer to the request made first, so the two finish in reverse order.
    http.Delay(Url("/slow"), 10);
    http.Answer(Url("/fast"), R"({"title":"fast"})");
    auto& fetcher = Fetcher();
    Listener listener;
    listener.Attach(fetcher);

    fetcher.GetConfig(Url("/slow"));
    fetcher.GetConfig(Url("/fast"));
    ASSERT_TRUE(world.TickUntil([&] { return listener.responses == 2; }));

    EXPECT_EQ(listener.received[0].title, "fast");
    // The request made last finished first; completion order decides what stays in Model, not the
    // order of the calls.
    EXPECT_EQ(fetcher.Model.title, "slow");
}

TEST_F(GenericFetcherTest, DestroyedFetcherLogsAndNeverProcessesItsPendingRequest) {
    http.Answer(Url("/late"), R"({"title":"late"})");
    http.Delay(Url("/late"), 10);
    auto& fetcher = Fetcher();
    ASSERT_EQ(ProbeFetcher::Instance.get(), &fetcher);
    fetcher.GetConfig(Url("/late"));
    // One tick lets the request go out, as the count below confirms, while the delay keeps its
    // answer pending.
    world.Tick();
    ASSERT_EQ(http.CountRequests(Url("/late")), 1);

    // The fetcher reference must not be used from here on. The log line and the cleared Instance
    // are checked without another tick, so both have to happen inside this call.
    engine::Destroy(&fetcher.gameObject());
    EXPECT_TRUE(log().Contains("Destroying"));
    EXPECT_FALSE(ProbeFetcher::Instance);
    Settle();
    // Settling gives the delayed answer time to arrive, so the absent line means that it was
    // dropped.
    EXPECT_FALSE(log().ContainsPrefix("Setting Config model: "));

    // Instance was cleared, so a later fetcher can take its place.
    auto& next = world.engine().activeScene()->CreateGameObject("Next").AttachComponent<ProbeFetcher>();
    EXPECT_EQ(ProbeFetcher::Instance.get(), &next);
}

}  // namespace

}  // namespace kestro::test
