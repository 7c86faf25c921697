/*
 * Checks how the configuration component fetches its JSON document, maps it onto ConfigModel and
 * announces the result through ConfigReady. A test first registers the HTTP answer and any stored
 * URL, then loads a scene with Config and one or more recorders; this order matters because
 * loading the scene already starts the fetch. The recorders append their names to the fixture's
 * calls list, so its size and order show how often and in which order handlers ran. Failures are
 * seen through the log, together with a calls list that stays empty after the world has settled.
 */
#include "kestro/net/program_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/platform/storage/key_value_store.h"
#include "net_fixture.h"

namespace kestro::test {

namespace {

using GamedayProgram::Config;
using kestro::test::InMemoryNetTest;

// Subscribes to ConfigReady when first active, the way the hunt's components do.
class ReadyRecorder : public engine::Component {
public:
    ReadyRecorder(std::vector<std::string>* calls, std::string name, bool early)
        : calls_(calls), name_(std::move(name)), early_(early) {}
    // Config::Instance is used without a check, so Config must be active by the time this runs;
    // the scenes here add it before any recorder. The handler captures this and is not removed
    // again, so the recorder has to live as long as the event can fire.
    void Start() override {
        auto note = [this] { calls_->push_back(name_); };
        // AddEarly puts the handler ahead of those registered with Add, which the last test
        // depends on.
        if (early_) Config::Instance->ConfigReady.AddEarly(note);
        else Config::Instance->ConfigReady.Add(note);
    }

private:
    // Points at the fixture's list, which is not owned here and has to outlive the recorder.
    std::vector<std::string>* calls_;
    std::string name_;
    bool early_;
};

class ProgramConfigTest : public InMemoryNetTest {
protected:
    // Loads Config with one ordinary recorder named ready. The builder passed to Load fills in the
    // pointer, so it must have run by the time Load returns.
    Config& LoadConfig() {
        Config* made = nullptr;
        Load([&](engine::Scene& s) {
            made = &Add<Config>(s, "Config");
            s.CreateGameObject("Counter").AttachComponent<ReadyRecorder>(&calls, "ready", false);
        });
        return *made;
    }
    // One entry per handler run, in running order. With a single recorder the size equals the
    // number of ConfigReady notifications.
    std::vector<std::string> calls;
};

TEST_F(ProgramConfigTest, FetchesTheDefaultUrlAndMapsEveryRecord) {
    // No expectation reads unknown, spare or extra; they show that additional keys do not stop the
    // rest of the document from being mapped.
    const std::string document = R"({
      "global": {"errorMessage": "oops", "totalImages": 7, "useCache": true, "crc": "abc", "unknown": 1},
      "endpoints": {"markerServer": "https://h/m/", "onboardingServer": "https://h/o", "checkpointsServer": "https://h/c",
                    "ssoProfile": "https://h/p", "score": "https://h/s", "spare": "https://h/x"},
      "greenScreen": {
        "banner": "b", "coolDownTime": 2.5,
        "ar_canvas": {"position": "1,2,3", "scale": "1,1,1", "rotation": "0,90,0"},
        "players": {"en": [{"name": "Ann", "poses": ["p1", "p2"]}], "fr": []},
        "assets": {"en": {"mediaSaved": "e1", "cyclePoses": "e2", "btnCamera": "e3", "tapToActivate": "e4", "watermark": "e5"},
                   "fr": {"watermark": "f5"}},
        "strings": {"en": {"dropdownLabel": "Language", "internetWarningTxt": "Offline", "loading": "Loading"},
                    "fr": {"loading": "Chargement"}}
      },
      "extra": {"nested": true}
    })";
    http.Answer(Url("/config.json"), document);
    auto& config = LoadConfig();
    ASSERT_EQ(Config::Instance.get(), &config);
    EXPECT_TRUE(log().Contains("Getting Config: " + Url("/config.json")));

    // The answer arrives during later ticks, so the model can be read only after the recorder has
    // run.
    ASSERT_TRUE(world.TickUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(log().Contains("Request done: " + document));
    EXPECT_TRUE(log().Contains("Setting Config model"));

    const auto& m = config.ConfigModel;
    EXPECT_EQ(m.global.errorMessage, "oops");
    EXPECT_EQ(m.global.totalImages, 7);
    EXPECT_TRUE(m.global.useCache);
    EXPECT_EQ(m.global.crc, "abc");
    EXPECT_EQ(m.endpoints.markerServer, "https://h/m/");
    EXPECT_EQ(m.endpoints.onboardingServer, "https://h/o");
    EXPECT_EQ(m.endpoints.checkpointsServer, "https://h/c");
    EXPECT_EQ(m.endpoints.ssoProfile, "https://h/p");
    EXPECT_EQ(m.endpoints.score, "https://h/s");
    const auto& g = m.greenScreen;
    EXPECT_EQ(g.banner, "b");
    EXPECT_FLOAT_EQ(g.coolDownTime, 2.5f);
    EXPECT_EQ(g.ar_canvas.position, "1,2,3");
    EXPECT_EQ(g.ar_canvas.rotation, "0,90,0");
    ASSERT_EQ(g.players.en.size(), 1u);
    EXPECT_EQ(g.players.en[0].name, "Ann");
    EXPECT_EQ(g.players.en[0].poses, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_TRUE(g.players.fr.empty());
    EXPECT_EQ(g.assets.en.mediaSaved, "e1");
    EXPECT_EQ(g.assets.en.tapToActivate, "e4");
    EXPECT_EQ(g.assets.en.watermark, "e5");
    EXPECT_EQ(g.assets.fr.watermark, "f5");
    // The French assets hold just a watermark, so the other fields keep their empty initial value
    // and do not fall back to the English ones.
    EXPECT_EQ(g.assets.fr.mediaSaved, "");
    EXPECT_EQ(g.strings.en.dropdownLabel, "Language");
    EXPECT_EQ(g.strings.en.internetWarningTxt, "Offline");
    EXPECT_EQ(g.strings.fr.loading, "Chargement");
}

TEST_F(ProgramConfigTest, StoredConfigurationUrlWinsOverTheDefault) {
    http.Answer(Url("/hosted.json"), R"({"global":{"crc":"hosted"}})");
    // Has to be stored before the scene loads, since the address is chosen when the fetch starts.
    world.store().SetString("kestro_config", Url("/hosted.json"));
    auto& config = LoadConfig();
    ASSERT_TRUE(world.TickUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(config.ConfigModel.global.crc, "hosted");
    // Zero requests show that the default address is not tried first and then replaced.
    EXPECT_EQ(http.CountRequests(Url("/config.json")), 0);
}

TEST_F(ProgramConfigTest, EmptyStoredUrlIsReportedAndNeverBecomesReady) {
    // Registered under the same address that the store holds, so the fetch meets exactly this
    // failure.
    http.Fail("", platform::HttpErrorKind::AddressRule, "Refused: not an absolute address: ");
    world.store().SetString("kestro_config", "");
    LoadConfig();
    EXPECT_TRUE(log().Contains("Set Config URL"));
    // Gives a late notification time to arrive; without it the check for empty calls would prove
    // nothing.
    Settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log().ContainsPrefix("Request failed: "));
}

TEST_F(ProgramConfigTest, FailedOrUnreadableDocumentIsOnlyLogged) {
    struct Case {
        int status;
        std::string body;
        std::string line;
    };
    const std::vector<Case> cases = {
        {500, "{}", "Request failed: 500 Internal Server Error"},
        {200, "[]", "Cannot read the document: $: expected an object, got an array"},
        {200, "{\"global\":{\"crc\":\n\"a\"",
         "Cannot read the document: $: not valid JSON at line 2, column 4: syntax error "
         "while parsing object - unexpected end of input; expected '}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The list and the log are shared by all cases, so both are emptied to keep one case from
        // satisfying the next.
        calls.clear();
        log().Clear();
        http.Answer(Url("/config.json"), c.body, c.status);
        auto& config = LoadConfig();
        Settle();
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(log().Contains(c.line));
        // The model still holds its initial value, so a failed document leaves no partial data
        // behind.
        EXPECT_EQ(config.ConfigModel.global.crc, "");
    }
}

TEST_F(ProgramConfigTest, GetConfigFetchesAgainAndEverySubscriberRunsAgain) {
    http.Answer(Url("/config.json"), R"({"global":{"crc":"v1"}})");
    auto& config = LoadConfig();
    ASSERT_TRUE(world.TickUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(config.ConfigModel.global.crc, "v1");

    // Replaces the answer for the same address, so v2 can reach the model only through a second
    // fetch.
    http.Answer(Url("/config.json"), R"({"global":{"crc":"v2"}})");
    config.GetConfig();
    // The list is not cleared in between: the one recorder adds a second entry, which shows that a
    // subscription survives the first notification.
    ASSERT_TRUE(world.TickUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(config.ConfigModel.global.crc, "v2");
    EXPECT_EQ(http.CountRequests(Url("/config.json")), 2);
}

// The cache's checksum rule must run before anything that starts downloads, even when the
// cache became active last.
TEST_F(ProgramConfigTest, EarlyHandlersRunBeforeOrdinaryOnesWhateverTheActivationOrder) {
    ServeProgramConfig();
    Load([&](engine::Scene& s) {
        Add<Config>(s, "Config");
        s.CreateGameObject("Language").AttachComponent<ReadyRecorder>(&calls, "language", false);
        s.CreateGameObject("Mediator").AttachComponent<ReadyRecorder>(&calls, "mediator", false);
        // Attached last but registered as early, so activation order alone would put it third.
        s.CreateGameObject("Cache").AttachComponent<ReadyRecorder>(&calls, "cache", true);
    });
    ASSERT_TRUE(world.TickUntil([&] { return calls.size() == 3; }));
    // The early handler comes first, and the two ordinary ones keep the order in which they were
    // attached.
    EXPECT_EQ(calls, (std::vector<std::string>{"cache", "language", "mediator"}));
}

}  // namespace

}  // namespace kestro::test
