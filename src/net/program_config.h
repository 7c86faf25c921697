#pragma once

#include <memory>
#include <string>

#include "kestro/net/program_config_model.h"
#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/http/http_client.h"

namespace kestro::GamedayProgram {

// Fetches the program configuration as soon as it is created, keeps the parsed document and
// announces each one with ConfigReady. The URL is the launch key "kestro_config", or the
// deployment setting program_config_url when the key is absent.
//
// Subscribing to ConfigReady: add handlers when your component first becomes active
// (OnEnable or Start; Instance is claimed in Awake, which runs before either). The document
// cannot arrive before the frame after the request, so every such subscriber sees it.
// Handlers run in the order added, with one exception that is part of this contract:
//   ConfigReady.AddEarly(...)  is for the hunt texture cache's checksum rule only. Early
//                              handlers run before every ordinary one, so a changed checksum
//                              has emptied the cache before any handler (the language
//                              manager, the mediator) starts image downloads in the same
//                              dispatch.
//   ConfigReady.Add(...)       is for everyone else (feeds, profile, language, mediator).
class Config : public engine::Component {
public:
    static inline engine::Ref<Config> Instance;
    GamedayProgram::ConfigModel ConfigModel;
    // ConfigModel came from a public address: the addresses it names are held to the
    // local-address rule (HttpRequestOptions::namedByPublicDocument).
    bool fromPublicAddress = false;
    engine::Event<> ConfigReady;

    // Fetches the document again, exactly as at creation.
    void GetConfig();

    void Awake() override;

private:
    engine::Routine WaitForConfig(std::shared_ptr<platform::HttpRequest> request);

    std::string configURL;
};

}  // namespace kestro::GamedayProgram
