/*
 * Gets the user's identity from the launch keys, asks for the profile on every ConfigReady and
 * sends two kinds of POST: a profile write and a signed score. OnEnable sets ssoTicket, which Post
 * later puts into its headers, so Post depends on it having run. PostDataToServer checks and
 * signs, then leaves the sending to the SendScore routine. Both routines take their strings by
 * value, which keeps the text alive in the coroutine frame.
 */
#include "kestro/net/user_profile_data_fetcher.h"

#include <memory>
#include <utility>

#include "kestro/net/program_feed.h"
#include "kestro/net/score_request.h"
#include "kestro/platform/engine/clock.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/shell/launch_keys.h"

namespace kestro {

void UserProfileDataFetcher::OnEnable() {
    // The exchange returns the old flag, so only the first activation gets past here; a second
    // pass would add another ConfigReady subscription and double each profile request.
    if (std::exchange(activated_, true)) return;
    ssoTicket = LaunchKeys::SsoTicket();
    // FetchOnEveryConfig copies this header into its handler, so each GET carries the ticket read
    // here even if ssoTicket changes later.
    header_ = {{"X-Ombrix-Ticket", ssoTicket}, {"Accept", "application/json"}};
    if (ssoTicket.empty()) engine::Log("SSO Ticket missing!");
    FetchOnEveryConfig(*this, &GamedayProgram::Endpoints::ssoProfile, "", header_, "user profile fetcher");
    username = LaunchKeys::Username();
    email = LaunchKeys::UserEmail();
    firstName = LaunchKeys::FirstName();
    lastName = LaunchKeys::LastName();
    ombrixId = LaunchKeys::OmbrixId();
}

void UserProfileDataFetcher::PostCheckpointToUserProfile(const std::string& name, std::int64_t timestamp) {
    if (!model.UserProgress) return;
    // OnConfigReceived replaces the whole Model, so entries appended here last until the next
    // profile response that maps.
    model.UserProgress->checkpoints.push_back({name, timestamp});
}

engine::Routine UserProfileDataFetcher::Post(std::string jsonString) {
    const auto* config = GamedayProgram::Config::Instance.get();
    if (!config) {
        engine::LogError("No program configuration in the scene: the profile write was not sent");
        co_return;
    }
    platform::HttpRequestOptions requestOptions;
    requestOptions.method = "POST";
    requestOptions.url = config->ConfigModel.endpoints.ssoProfile;
    requestOptions.namedByPublicDocument = config->fromPublicAddress;
    requestOptions.body = std::move(jsonString);
    requestOptions.headers = {
        {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"X-Ombrix-Ticket", ssoTicket}};
    const auto request = engine::Platform().http->Send(std::move(requestOptions));
    co_await request;
    if (!request->succeeded()) {
        engine::LogError(request->error());
        co_return;
    }
    engine::Log(std::to_string(request->responseCode()) + ": " + request->text());
}

void UserProfileDataFetcher::PostDataToServer(const std::string& input) {
    ombrixId = LaunchKeys::OmbrixId();
    firstName = LaunchKeys::FirstName();
    lastName = LaunchKeys::LastName();
    username = LaunchKeys::Username();
    email = LaunchKeys::UserEmail();
    // An empty ombrixId counts as missing, as do these two exact texts; the first and last name
    // may be anything.
    if (username == "UserNameIsNotDefined" || email == "EmailIsNotDefined" || ombrixId.empty()) {
        engine::LogError("Missing information");
        return;
    }
    const std::string signingKey = engine::Settings::Current().GetOr(engine::setting::kSigningKey, "");
    if (signingKey.empty()) {
        engine::LogError("No signing key configured: set the signing_key setting. The score was not sent");
        return;
    }
    const ScoreRequest::User user{username, email, ombrixId, firstName, lastName};
    std::string body = ScoreRequest::Body(user, input);
    engine::Log(body);
    // ts is computed once and goes into both the signature and the URL; a second clock read could
    // fall in the next second and the two would differ.
    const std::string ts = std::to_string(ScoreRequest::TimeStamp(engine::Platform().clock->Now()));
    const std::string signature = ScoreRequest::Signature(user, input, signingKey, ts);
    const auto* config = GamedayProgram::Config::Instance.get();
    const std::string endpoint = config ? config->ConfigModel.endpoints.score : std::string();
    std::string url = endpoint + "?ts=" + ts + "&sign=" + signature;
    engine::Log(url);
    StartRoutine(SendScore(std::move(url), std::move(body)));
}

engine::Routine UserProfileDataFetcher::SendScore(std::string url, std::string body) {
    platform::HttpRequestOptions requestOptions;
    requestOptions.method = "POST";
    requestOptions.url = std::move(url);
    // With no configuration in the scene this is false, and Instance is not dereferenced.
    requestOptions.namedByPublicDocument = GamedayProgram::Config::Instance &&
                                           GamedayProgram::Config::Instance->fromPublicAddress;
    requestOptions.body = std::move(body);
    requestOptions.headers = {{"Content-Type", "application/json"}};
    const auto request = engine::Platform().http->Send(std::move(requestOptions));
    co_await request;
    if (!request->succeeded()) {
        engine::LogError(request->error());
        co_return;
    }
    engine::Log(request->text());
}

}  // namespace kestro
