/*
 * Tests the fetchers that read checkpoints, markers, onboarding and player records once the
 * program configuration has named their endpoints. The fixture serves the configuration and the
 * feeds, builds a scene with the fetchers, and ticks the world until their log lines show that
 * documents were handled. Tests then look at three things: the queries the server recorded, the
 * models the fetchers filled, and how often a handler ran. Values in the store, such as app_id,
 * must be set before the scene is loaded, since they go into the queries. The last fixture checks
 * the rule that keeps a public configuration from leading to a local address.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "kestro/net/checkpoints_data_fetcher.h"
#include "kestro/net/marker_data_fetcher.h"
#include "kestro/net/onboarding_fetcher.h"
#include "kestro/net/player_data_fetcher.h"
#include "kestro/net/program_config.h"
#include "net_fixture.h"

namespace kestro::test {

namespace {

using kestro::content::RecordedRequest;
using kestro::test::NetTest;
using kestro::test::Reply;

// The second record leaves out most fields, so mapping has to accept partial records. The
// timestamp of the first does not fit in 32 bits, which would show a narrowing conversion.
const char* kCheckpoints = R"({"data":[
  {"id":1,"app_id":"KTR_ODL","name":"Gate","uuid":"u1","marker_url":"https://h/m1.jpg","clue_video":"https://h/c1.mp4",
   "clue_text":"Find the gate","icon":"https://h/i1.png","order_id":0,"clue_type":"text","timestamp":1704067200123},
  {"id":2,"name":"Stand","order_id":1}]})";
// The second marker has nothing but a name and shows the defaults: is_ar becomes true and
// trackable_type an empty string. The first sets is_ar to false, so the default cannot pass for a
// value that was read.
const char* kMarkers = R"({"data":[
  {"id":3,"app_id":"KTR_ODL","product_id":"p","marker_name":"poster","marker_url":"https://h/poster.jpg",
   "ar_video_url":"https://h/v.mp4","ar_model_url":"model","ar_image_url":"https://h/img.png","uuid":"u3",
   "cta_website_url":"https://h/site","trackable_type":"VIDEO","is_ar":false},
  {"marker_name":"bare"}]})";
// The page member next to data must not keep the record from being mapped.
const char* kOnboarding = R"({"data":[{"id":4,"splash_image_url":"https://h/s.png","splash_active":true,
  "instructions_image_url":"https://h/i.png","instructions_active":true,"ghost_image_url":"https://h/g.png",
  "ghost_active":false,"uuid":"u4"}],"page":1})";

// The pointers below stay null until LoadAllFeeds runs. Tests that build a smaller scene set only
// those they need, or use none.
class ContentFeedsTest : public NetTest {
protected:
    void ServeFeeds() {
        ServeProgramConfig();
        server.ServeText("/checkpoints", kCheckpoints);
        server.ServeText("/markers/", kMarkers);
        server.ServeText("/onboarding", kOnboarding);
    }

    // Adds the four fetchers beside one configuration. Nothing is awaited here, so a caller can
    // still add listeners before the first document is handled.
    void LoadAllFeeds() {
        Load([&](engine::Scene& s) {
            config = &Add<GamedayProgram::Config>(s, "Config");
            checkpoints = &Add<CheckpointsDataFetcher>(s, "Checkpoints");
            markers = &Add<MarkerDataFetcher>(s, "Markers");
            onboardingFeed = &Add<OnboardingFetcher>(s, "Onboarding");
            players = &Add<PlayerDataFetcher>(s, "Players");
        });
    }

    // True once each of the four fetchers has logged at least one handled document. It uses "at
    // least" because a handler subscribed more than once logs more than once.
    bool AllFour() {
        return log().Count("checkpoints fetcher") >= 1 && log().Count("marker fetcher") >= 1 &&
               log().Count("onboarding fetcher") >= 1 && log().Count("player fetcher") >= 1;
    }

    // Lists method and query for one path in the order the server recorded them. Duplicates are
    // kept, so comparing the whole list also checks the number of requests.
    std::vector<std::string> Queries(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& r : server.Requests())
            if (r.path == path) out.push_back(r.method + " " + r.query);
        return out;
    }

    GamedayProgram::Config* config = nullptr;
    CheckpointsDataFetcher* checkpoints = nullptr;
    MarkerDataFetcher* markers = nullptr;
    OnboardingFetcher* onboardingFeed = nullptr;
    PlayerDataFetcher* players = nullptr;
};

TEST_F(ContentFeedsTest, EachFeedAsksItsEndpointWithTheClientAndMapsItsRecords) {
    ServeFeeds();
    world.store().SetString("app_id", "KTR_ODL");
    LoadAllFeeds();
    ASSERT_TRUE(world.TickUntil([&] { return AllFour(); }));

    // The players feed is the checkpoints endpoint with the same query.
    EXPECT_EQ(Queries("/checkpoints"), (std::vector<std::string>{"GET app_id=KTR_ODL", "GET app_id=KTR_ODL"}));
    EXPECT_EQ(Queries("/markers/"), (std::vector<std::string>{"GET app_id=KTR_ODL"}));
    EXPECT_EQ(Queries("/onboarding"), (std::vector<std::string>{"GET app_id=KTR_ODL&language=en"}));
    EXPECT_TRUE(log().Contains("Getting Config: " + Url("/markers/?app_id=KTR_ODL")));

    EXPECT_EQ(CheckpointsDataFetcher::Instance.get(), checkpoints);
    ASSERT_EQ(checkpoints->model.data.size(), 2u);
    const auto& gate = checkpoints->model.data[0];
    EXPECT_EQ(gate.clue_text, "Find the gate");
    EXPECT_EQ(gate.icon, "https://h/i1.png");
    // Compared in full, down to the last digits, so a detour through a 32-bit integer or a float
    // would fail.
    EXPECT_EQ(gate.timestamp, 1704067200123);
    EXPECT_EQ(checkpoints->model.data[1].order_id, 1);
    // Both spellings must name the same object, not two copies that could drift apart.
    EXPECT_EQ(&checkpoints->model, &checkpoints->Model);

    ASSERT_EQ(markers->model.data.size(), 2u);
    EXPECT_EQ(markers->model.data[0].trackable_type, "VIDEO");
    EXPECT_FALSE(markers->model.data[0].is_ar);
    EXPECT_EQ(markers->model.data[0].cta_website_url, "https://h/site");
    EXPECT_TRUE(markers->model.data[1].is_ar) << "a marker without is_ar counts as AR";
    EXPECT_EQ(markers->model.data[1].trackable_type, "");

    ASSERT_EQ(onboardingFeed->model.data.size(), 1u);
    EXPECT_EQ(onboardingFeed->model.data[0].ghost_image_url, "https://h/g.png");
    EXPECT_TRUE(onboardingFeed->model.data[0].splash_active);

    ASSERT_EQ(players->model.data.size(), 2u);
    // These are the values of the first checkpoint, read through the players' own model: the same
    // document fills two separate fetchers.
    EXPECT_EQ(players->model.data[0].name, "Gate");
    EXPECT_EQ(players->model.data[0].clue_video, "https://h/c1.mp4");
}

TEST_F(ContentFeedsTest, OnboardingLanguageIsTheLocaleCutBeforeItsFirstDash) {
    struct Case {
        const char* locale;  // null: key absent
        std::string query;
    };
    // "fr-FR" is cut to "fr", and "de" has no dash and stays whole. With the key absent, the
    // language falls back to "en".
    const std::vector<Case> cases = {
        {nullptr, "app_id=KTR_ODL&language=en"},
        {"fr-FR", "app_id=KTR_ODL&language=fr"},
        {"de", "app_id=KTR_ODL&language=de"},
        {"", "app_id=KTR_ODL&language="},
    };
    ServeFeeds();
    world.store().SetString("app_id", "KTR_ODL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "(absent)");
        // The requests of the previous case must go, or the wait for exactly one request below
        // would count them too.
        server.ClearRequests();
        if (c.locale) world.store().SetString("feature_locale", c.locale);
        else world.store().DeleteKey("feature_locale");
        // Loading the scene anew gives each case a fresh fetcher, which reads the locale again.
        Load([&](engine::Scene& s) {
            Add<GamedayProgram::Config>(s, "Config");
            Add<OnboardingFetcher>(s, "Onboarding");
        });
        ASSERT_TRUE(world.TickUntil([&] { return server.CountRequests("/onboarding") == 1; }));
        EXPECT_EQ(Queries("/onboarding"), (std::vector<std::string>{"GET " + c.query}));
    }
}

TEST_F(ContentFeedsTest, EmptyClientIdentifierStillSendsTheRequest) {
    ServeFeeds();
    // No app_id is stored in this test. The parameter is still sent, with nothing after the equals
    // sign.
    Load([&](engine::Scene& s) {
        Add<GamedayProgram::Config>(s, "Config");
        Add<MarkerDataFetcher>(s, "Markers");
    });
    ASSERT_TRUE(world.TickUntil([&] { return server.CountRequests("/markers/") == 1; }));
    EXPECT_EQ(Queries("/markers/"), (std::vector<std::string>{"GET app_id="}));
}

// Each configuration sends the request again and subscribes the same response handler once
// more, so the later document reaches it twice.
TEST_F(ContentFeedsTest, ConfigurationReceivedTwiceRequestsTwiceAndHandlesLaterDocumentsTwice) {
    ServeFeeds();
    int served = 0;
    // Takes the place of the fixed marker document from ServeFeeds: the first request gets two
    // markers, later ones an empty list.
    server.ServeHandler(
        "/markers/", [&](const RecordedRequest&) { return Reply(200, ++served == 1 ? kMarkers : R"({"data":[]})"); });
    LoadAllFeeds();
    int notified = 0;
    // This listener is added once, so it counts documents: 1, then 2. The fetcher's own handler is
    // subscribed per configuration, and its log lines grow faster.
    markers->ResponseReceived.Add([&](const MarkerDataModel&) { ++notified; });
    // Every feed has handled its first document before the configuration comes again.
    ASSERT_TRUE(world.TickUntil([&] { return notified == 1 && AllFour(); }));
    EXPECT_EQ(markers->model.data.size(), 2u);
    EXPECT_EQ(log().Count("marker fetcher"), 1);

    // Fetches the configuration a second time, which sets off the second round of feed requests.
    // If a feed's first document were still on its way, it would meet two handlers and log four
    // lines in total instead of three.
    config->GetConfig();
    ASSERT_TRUE(world.TickUntil([&] { return notified == 2; }));
    Settle();
    EXPECT_EQ(server.CountRequests("/markers/"), 2);
    EXPECT_TRUE(markers->model.data.empty()) << "an empty list replaces the previous one";
    // One line for the first document plus two for the second, which reaches the handler twice: 1
    // + 2 = 3.
    EXPECT_EQ(log().Count("marker fetcher"), 3);
    EXPECT_EQ(log().Count("onboarding fetcher"), 3);
}

TEST_F(ContentFeedsTest, SecondFetcherOfAKindKeepsItsOwnModelButNotTheInstance) {
    ServeFeeds();
    MarkerDataFetcher* second = nullptr;
    Load([&](engine::Scene& s) {
        Add<GamedayProgram::Config>(s, "Config");
        markers = &Add<MarkerDataFetcher>(s, "Markers");
        second = &Add<MarkerDataFetcher>(s, "MoreMarkers");
    });
    // Instance belongs to the fetcher added first, and the check after the downloads shows that
    // the second does not take it over.
    EXPECT_EQ(MarkerDataFetcher::Instance.get(), markers);
    ASSERT_TRUE(world.TickUntil([&] { return log().Count("marker fetcher") == 2; }));
    EXPECT_EQ(server.CountRequests("/markers/"), 2);
    EXPECT_EQ(second->Model.data.size(), 2u);
    EXPECT_EQ(MarkerDataFetcher::Instance.get(), markers);
}

TEST_F(ContentFeedsTest, FetcherWithoutProgramConfigurationSaysSoAndSendsNothing) {
    // The message is expected right after loading, before a frame has run.
    Load([&](engine::Scene& s) { Add<CheckpointsDataFetcher>(s, "Checkpoints"); });
    EXPECT_TRUE(
        log().Contains("No program configuration in the scene: checkpoints fetcher will never send its request"));
    Settle();
    // Checks the whole request list, so a request to some other path would fail here as well.
    EXPECT_TRUE(server.Requests().empty());
}

// A program configuration from a public server (the fixture's, taken as public) that names a
// feed at a local address: the feed is refused by the local-address rule; those at the public
// server itself arrive, and say where they came from.
class FeedsFromAPublicServer : public WithTestServer, public FetcherTest {
protected:
    // The server is constructed before this call because WithTestServer comes first in the list of
    // bases. Swapping the bases would read its address before it exists.
    FeedsFromAPublicServer() : FetcherTest(TakenAsPublic(server), server.baseUrl()) {}
    // Static because it runs while the FetcherTest base is not yet constructed, when no member
    // function of this object may be called.
    static TestWorld::Options TakenAsPublic(const content::ContentServer& server) {
        TestWorld::Options options = Trusting(server);
        options.takenAsPublic = {"127.0.0.1"};
        return options;
    }
};

TEST_F(FeedsFromAPublicServer, AFeedTheConfigurationNamesAtALocalAddressIsRefusedByTheRule) {
    const std::string local = "https://127.0.0.2:" + std::to_string(server.port());
    auto document = nlohmann::json::parse(ProgramConfigDocument(server.baseUrl()));
    // Only the marker endpoint is moved. The others keep the server's own address, so the
    // onboarding feed shows that the rule refuses single requests and not the whole configuration.
    document["endpoints"]["markerServer"] = local + "/markers/";
    server.ServeText("/config.json", document.dump());
    server.ServeText("/onboarding", kOnboarding);
    MarkerDataFetcher* markers = nullptr;
    OnboardingFetcher* onboarding = nullptr;
    GamedayProgram::Config* config = nullptr;
    Load([&](engine::Scene& s) {
        config = &s.CreateGameObject("Config").AttachComponent<GamedayProgram::Config>();
        markers = &s.CreateGameObject("Markers").AttachComponent<MarkerDataFetcher>();
        onboarding = &s.CreateGameObject("Onboarding").AttachComponent<OnboardingFetcher>();
    });
    // Waits for both outcomes, in whichever order they come. The prefix is enough here; the full
    // message is checked below.
    ASSERT_TRUE(world.TickUntil(
        [&] { return log().Count("onboarding fetcher") >= 1 && log().ContainsPrefix("HTTP: Refused: " + local); }));
    EXPECT_TRUE(config->fromPublicAddress);
    EXPECT_TRUE(onboarding->ModelFromPublicAddress);
    // The refused feed never received a document, so its flag stays false.
    EXPECT_FALSE(markers->ModelFromPublicAddress);
    // The message quotes the complete address including the query, so the expected text is built
    // with the fetcher's own Query.
    const std::string feed = local + "/markers/" + MarkerDataFetcher::Query();
    EXPECT_TRUE(log().Contains("HTTP: Refused: " + feed +
                               " (named by a document from a public address) leads to the local address 127.0.0.2, "
                               "and a request that began at a public address never reaches loopback, link-local or "
                               "private addresses"))
        << ::testing::PrintToString(log().Texts());
}

}  // namespace

}  // namespace kestro::test
