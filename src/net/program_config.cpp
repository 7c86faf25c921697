/*
 * Requests the configuration document, waits for it in a routine, parses it and announces it to
 * subscribers. A failed request or an unmappable document ends the routine without an
 * announcement, leaving the earlier document in place.
 */
#include "kestro/net/program_config.h"

#include <utility>

#include "kestro/net/request_labels.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/json/json_record.h"
#include "kestro/shell/launch_keys.h"

namespace kestro::GamedayProgram {

void Config::Awake() {
    // The first component to wake keeps the role; a later one still fetches, but its result goes
    // to this holder.
    if (!Instance) Instance = this;
    GetConfig();
}

void Config::GetConfig() {
    configURL = LaunchKeys::ConfigUrl(engine::Settings::Current().GetOr(engine::setting::kProgramConfigUrl, ""));
    if (configURL.empty()) engine::LogError("Set Config URL");
    platform::HttpRequestOptions requestOptions;
    requestOptions.method = "GET";
    requestOptions.url = configURL;
    StartRoutine(WaitForConfig(engine::Platform().http->Send(std::move(requestOptions))));
    engine::Log("Getting Config: " + configURL);
}

// Taking the pointer by value keeps the request alive in the coroutine while it is suspended.
engine::Routine Config::WaitForConfig(std::shared_ptr<platform::HttpRequest> request) {
    co_await request;
    if (!request->succeeded()) {
        engine::LogError(RequestLabels::kFailed + request->error());
        co_return;
    }
    const std::string text = request->text();
    engine::Log(RequestLabels::kReceived + text);
    engine::Log("Setting Config model");
    // A new record rather than the old one, so absent keys get their defaults instead of values
    // from the previous document.
    GamedayProgram::ConfigModel fresh;
    const auto mapped = platform::json::FromJson(text, fresh);
    if (!mapped) {
        engine::LogError(RequestLabels::kUnmappable + mapped.error);
        co_return;
    }
    platform::json::LogTypeErrors(mapped);
    // The scene's registered holder is the one everybody subscribed to.
    Config& holder = Instance ? *Instance : *this;
    holder.ConfigModel = std::move(fresh);
    // Both fields are set before handlers run, so they see the document together with its origin.
    holder.fromPublicAddress = request->publicOrigin();
    if (holder.ConfigReady.HasHandlers()) holder.ConfigReady.Invoke();
}

}  // namespace kestro::GamedayProgram
