/*
 * Checks the signed score request from the stored user data to the bytes that a local test server
 * receives. The fixture sets the signing key and scripts the configuration, profile and score
 * endpoints; a test then stores user data, loads the profile fetcher and posts a score through it.
 * Recorded requests are compared as exact text, because the signature and the body must agree byte
 * for byte with what was computed elsewhere. The refusal tests look for a log line and for a
 * request count of zero, and the last test calls the time stamp function directly, without a
 * world.
 */
#include "kestro/net/score_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kestro/net/program_config.h"
#include "kestro/net/user_profile_data_fetcher.h"
#include "kestro/platform/storage/key_value_store.h"
#include "net_fixture.h"

namespace kestro::test {

namespace {

using kestro::content::RecordedRequest;
using kestro::test::NetTest;

// The first test also searches the log for this constant, so the key in use and the key looked for
// cannot drift apart.
const char* kSigningKey = "kS9fQ2mZr7TxW4bLp1NcV8hJd3GyE6uAo5XiRtMn";

class ScoreRequestTest : public NetTest {
protected:
    // Runs before the test body, so a test can still override a setting before it loads the
    // profile, as the one without a signing key does.
    ScoreRequestTest() {
        engine::Settings::Current().Set(engine::setting::kSigningKey, kSigningKey);
        ServeProgramConfig();
        server.ServeText("/profile", "{}");
        server.ServeText("/score", "accepted", 200, "text/plain");
    }

    // Returns once the fetcher has logged its line, so a score is posted after the profile answer
    // was handled. A fatal assertion cannot be used here because the function returns a value.
    UserProfileDataFetcher& LoadProfile() {
        UserProfileDataFetcher* made = nullptr;
        Load([&](engine::Scene& s) {
            Add<GamedayProgram::Config>(s, "Config");
            made = &Add<UserProfileDataFetcher>(s, "Profile");
        });
        EXPECT_TRUE(world.TickUntil([&] { return log().Contains("user profile fetcher"); }));
        return *made;
    }

    // The third value is sent as sessionId in the body. First and last name are not set here; when
    // absent they travel as empty strings.
    void SetUser(const std::string& username, const std::string& email, const std::string& ombrixId) {
        world.store().SetString("username", username);
        world.store().SetString("user_email", email);
        world.store().SetString("ombrix_id", ombrixId);
    }

    // Waits for the server's reply text in the log, then returns the first request to /score. A
    // test that posts twice would get the earlier one.
    RecordedRequest SendAndReceive(UserProfileDataFetcher& profile, const std::string& input) {
        profile.PostDataToServer(input);
        EXPECT_TRUE(world.TickUntil([&] { return log().Contains("accepted"); }));
        const auto requests = server.Requests();
        for (const auto& r : requests)
            if (r.path == "/score") return r;
        // Records the failure without leaving the function, which still has to return something;
        // the empty request then fails the caller's comparisons.
        ADD_FAILURE() << "no score request";
        return {};
    }
};

// Expected signatures are sha512sum of the signed text, computed outside this code.
TEST_F(ScoreRequestTest, QuotationMarkIsEscapedInTheBodyButSignedAsIs) {
    SetUser("Jo\"e", "jo@example.com", "om-42");
    world.store().SetString("firstName", "Jo");
    world.store().SetString("lastName", "Doe");
    auto& profile = LoadProfile();
    const auto request = SendAndReceive(profile, "1200");

    // In the raw literal the name holds a backslash before its quotation mark, as JSON requires,
    // while the signature covers the name without the backslash. The space after "user": is part
    // of the expected bytes.
    const std::string body =
        R"({"user": {"userName":"Jo\"e","userEmail":"jo@example.com","firstName":"Jo","lastName":"Doe",)"
        R"("sessionId":"om-42","score":{"input":"1200","targetName":"","valid":true}}})";
    const std::string signature =
        "d3f03e24beeb717c55f3fe99d658008c2343d149c1140c66ef313896c6de2784"
        "6d368aad198186bb64d338bab92cf774fdc62e377a407f377f52017cc29cd763";
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, body);
    // The test does not set the clock, so this is the time the fixture's clock supplies.
    EXPECT_EQ(request.query, "ts=1704067200&sign=" + signature);
    EXPECT_EQ(request.headers.at("Content-Type"), "application/json");

    EXPECT_TRUE(log().Contains(body));
    EXPECT_TRUE(log().Contains(Url("/score") + "?ts=1704067200&sign=" + signature));
    // Covers every line, since the URL with its signature is logged and the key must not appear
    // beside it.
    for (const auto& line : log().Texts()) EXPECT_EQ(line.find(kSigningKey), std::string::npos) << line;
}

TEST_F(ScoreRequestTest, NonAsciiTravelsAsUtf8AndIsSignedAsQuestionMarks) {
    // The two escaped bytes are one accented letter in UTF-8, and the four in the score input
    // below are one emoji. Both must reach the body unchanged.
    SetUser("Zo\xC3\xAB", "zoe@example.com", "om-7");
    auto& profile = LoadProfile();
    const auto request = SendAndReceive(profile, "5\xF0\x9F\x8F\x92");

    const std::string body =
        "{\"user\": "
        "{\"userName\":\"Zo\xC3\xAB\",\"userEmail\":\"zoe@example.com\",\"firstName\":\"\",\"lastName\":\"\","
        "\"sessionId\":\"om-7\",\"score\":{\"input\":\"5\xF0\x9F\x8F\x92\",\"targetName\":\"\",\"valid\":true}}}";
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.query,
              "ts=1704067200&sign="
              "8582781224e06e63a737dac33cab2fa48483663f5e272058900fcd629ac023d8"
              "bad38aabf48346a589966d481b21bf0bd97ba515ad679efb072f00d98a1699fc");
}

TEST_F(ScoreRequestTest, TimeStampFollowsTheDeviceClock) {
    SetUser("ann", "ann@example.com", "om-1");
    // 999 milliseconds past the second: rounding would give 1704067262, but the expected stamp
    // ends in 261.
    world.clock().Set(std::chrono::system_clock::time_point(std::chrono::seconds(1704067261)) +
                      std::chrono::milliseconds(999));
    auto& profile = LoadProfile();
    const auto request = SendAndReceive(profile, "1");
    // Three characters for ts=, ten digits and the ampersand make 14. Including the ampersand
    // proves that the number ends there.
    EXPECT_EQ(request.query.substr(0, 14), "ts=1704067261&");
}

TEST_F(ScoreRequestTest, MissingUserDataSendsNothing) {
    struct Case {
        const char* what;
        std::function<void(platform::KeyValueStore&)> change;
    };
    // Each case breaks one value of an otherwise complete user. For ombrix_id, an empty value
    // counts as missing just like an absent one.
    const std::vector<Case> cases = {
        {"username absent", [](auto& s) { s.DeleteKey("username"); }},
        {"e-mail absent", [](auto& s) { s.DeleteKey("user_email"); }},
        {"ombrix_id empty", [](auto& s) { s.SetString("ombrix_id", ""); }},
        {"ombrix_id absent", [](auto& s) { s.DeleteKey("ombrix_id"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores whatever the previous case removed.
        SetUser("ann", "ann@example.com", "om-1");
        world.store().SetString("firstName", "Ann");
        c.change(world.store());
        auto& profile = LoadProfile();
        log().Clear();
        profile.PostDataToServer("10");
        // Checked without a tick in between, so the refusal has to be logged within the call
        // itself.
        EXPECT_TRUE(log().Contains("Missing information"));
        Settle();
        EXPECT_EQ(server.CountRequests("/score"), 0);
    }
}

TEST_F(ScoreRequestTest, WithoutSigningKeyNothingIsSentAndTheLogSaysWhy) {
    // Replaces the key set by the fixture. The user data is complete, so the key is the one thing
    // missing.
    engine::Settings::Current().Set(engine::setting::kSigningKey, "");
    SetUser("ann", "ann@example.com", "om-1");
    auto& profile = LoadProfile();
    profile.PostDataToServer("10");
    EXPECT_TRUE(log().Contains("No signing key configured: set the signing_key setting. The score was not sent"));
    Settle();
    EXPECT_EQ(server.CountRequests("/score"), 0);
}

TEST(ScoreTimeStampTest, WholeSecondsTowardZeroAndPast2038Unwrapped) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    EXPECT_EQ(ScoreRequest::TimeStamp(epoch + seconds(1704067200)), 1704067200);
    // Half a second before the epoch becomes 0; rounding down would give -1.
    EXPECT_EQ(ScoreRequest::TimeStamp(epoch - milliseconds(500)), 0);
    // 2208988800 is above 2147483647, the largest signed 32-bit value, and would wrap to
    // -2085978496 in that type. The 700 milliseconds are dropped.
    EXPECT_EQ(ScoreRequest::TimeStamp(epoch + seconds(2208988800) + milliseconds(700)), 2208988800);
}

}  // namespace

}  // namespace kestro::test
