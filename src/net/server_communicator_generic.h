#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kestro/net/request_labels.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/http/http_client.h"
#include "kestro/platform/json/json_record.h"

namespace kestro {

// Request headers, sent in this order, one header per entry.
using HeaderMap = std::vector<std::pair<std::string, std::string>>;

// A fetcher of one JSON document kind: GET, map onto a fresh F, keep it in Model, tell the
// subscribers. T is the concrete fetcher deriving from this; each kind has its own Instance,
// claimed in Awake by the first fetcher of that kind (concrete fetchers must not override
// Awake without calling this one).
//
// A response without a body (a 204, or a 200 with nothing in it) counts as a failed request:
// there is no record to hand to subscribers that expect one, so CriticalError is raised and
// Model keeps the last document.
template <class T, class F>
class ServerCommunicatorGeneric : public engine::Component {
public:
    static inline engine::Ref<T> Instance;
    F Model{};
    // Model came from a public address (or was named by a document that did): the addresses it
    // names are held to the local-address rule (HttpRequestOptions::namedByPublicDocument).
    bool ModelFromPublicAddress = false;
    // The same for this kind's fetcher in the scene (false with none).
    static bool ModelNamesFromPublicAddress() { return Instance && Instance->ModelFromPublicAddress; }
    engine::Event<const F&> ResponseReceived;
    engine::Event<> CriticalError;

    void GetConfig(const std::string& url) { GetConfig(url, {}); }

    // namedByPublicDocument: the address came from a document served from a public address.
    void GetConfig(const std::string& url, const HeaderMap& header, bool namedByPublicDocument = false) {
        platform::HttpRequestOptions requestOptions;
        requestOptions.method = "GET";
        requestOptions.url = url;
        requestOptions.headers = header;
        requestOptions.namedByPublicDocument = namedByPublicDocument;
        auto request = engine::Platform().http->Send(std::move(requestOptions));
        StartRoutine(WaitForConfigRequest(std::move(request)));
        engine::Log("Getting Config: " + url);
    }

    engine::Routine WaitForConfigRequest(std::shared_ptr<platform::HttpRequest> request) {
        co_await request;
        if (!request->succeeded()) {
            Fail(request->error());
            co_return;
        }
        if (request->bytes().empty()) {
            const long status = request->responseCode();
            Fail(std::to_string(status) + " " + platform::ReasonPhrase(status) + ": the response has no body");
            co_return;
        }
        const std::string text = request->text();
        engine::Log(RequestLabels::kReceived + text);
        ModelFromPublicAddress = request->publicOrigin();
        OnConfigReceived(text);
    }

    void OnConfigReceived(const std::string& message) {
        engine::Log("Setting Config model: " + message);
        F fresh{};
        const auto mapped = platform::json::FromJson(message, fresh);
        if (!mapped) {
            engine::LogError(RequestLabels::kUnmappable + mapped.error);
            return;
        }
        platform::json::LogTypeErrors(mapped);
        Model = std::move(fresh);
        if (ResponseReceived.HasHandlers()) ResponseReceived.Invoke(Model);
    }

    void Awake() override {
        if (!Instance) Instance = static_cast<T*>(this);
    }

    void OnDestroy() override { engine::Log("Destroying"); }

private:
    void Fail(const std::string& error) {
        if (CriticalError.HasHandlers()) CriticalError.Invoke();
        engine::LogError(RequestLabels::kFailed + error);
    }
};

}  // namespace kestro
