#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kestro/net/program_config.h"
#include "kestro/net/server_communicator_generic.h"
#include "kestro/platform/engine/log.h"
#include "kestro/shell/launch_keys.h"

namespace kestro {

// How a concrete fetcher plugs into the program configuration, called once when it first
// becomes active: on every ConfigReady it GETs the configured endpoint followed directly by
// `query` (with `header`), then subscribes its response handler to its own ResponseReceived
// once more. The handler is one object, made on the first run; it logs `label`. The record
// itself is already in the fetcher's `model`, which names the same record as Model.
template <class T>
void FetchOnEveryConfig(T& fetcher, std::string GamedayProgram::Endpoints::*endpoint, std::string query,
                        HeaderMap header, std::string label) {
    engine::Ref<GamedayProgram::Config> config = GamedayProgram::Config::Instance;
    if (!config) {
        engine::LogError("No program configuration in the scene: " + label + " will never send its request");
        return;
    }
    using Model = decltype(fetcher.Model);
    auto responseHandler = std::make_shared<std::function<void(const Model&)>>();
    config->ConfigReady.Add(fetcher, [&fetcher, config, endpoint, query = std::move(query), header = std::move(header),
                                      label = std::move(label), responseHandler] {
        if (!config) return;
        fetcher.GetConfig(config->ConfigModel.endpoints.*endpoint + query, header, config->fromPublicAddress);
        if (!*responseHandler) *responseHandler = [label](const Model&) { engine::Log(label); };
        fetcher.ResponseReceived.Add(*responseHandler);
    });
}

// The shell of a content feed's fetcher T: its record under `model` (the same as Model) and,
// the first time it becomes active, FetchOnEveryConfig of T::kEndpoint with T::Query() and
// T::kLabel. The query is read then, from the launch keys.
template <class T, class M>
class ProgramFeedFetcher : public ServerCommunicatorGeneric<T, M> {
public:
    M& model = this->Model;

    void OnEnable() override {
        if (std::exchange(activated_, true)) return;
        FetchOnEveryConfig(static_cast<T&>(*this), T::kEndpoint, T::Query(), {}, T::kLabel);
    }

    // What most feeds ask for: the client's records.
    static std::string Query() { return "?app_id=" + LaunchKeys::AppId(); }

private:
    bool activated_ = false;
};

}  // namespace kestro
