#pragma once

#include <optional>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/event.h"
#include "kestro/platform/engine/object.h"
#include "kestro/portal/document/config_model.h"

namespace kestro::Portal {

// Scene-wide holder of the portal configuration document. Whoever receives the document stores
// it in ConfigModel and then raises ConfigReady.
class Config : public engine::Component {
public:
    static inline engine::Ref<Config> Instance;

    // No value until the first document has been received; replaced by each later one.
    std::optional<Portal::ConfigModel> ConfigModel;
    // ConfigModel came from a public address: the addresses it names are held to the
    // local-address rule (HttpRequestOptions::namedByPublicDocument).
    bool fromPublicAddress = false;
    engine::Event<> ConfigReady;

    // Whether the scene's document came from a public address (false with no document).
    static bool NamesFromPublicAddress() { return Instance && Instance->fromPublicAddress; }

    void Awake() override;
};

}  // namespace kestro::Portal
