#pragma once

#include "kestro/platform/engine/component.h"

namespace kestro {

// Writes the deployment's client identifier under "app_id" when created, over whatever the
// host stored there.
class setConfig : public engine::Component {
public:
    void Awake() override;
};

}  // namespace kestro
