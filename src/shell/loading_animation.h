#pragma once

#include <vector>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/routine.h"
#include "kestro/platform/engine/transform.h"

namespace kestro {

// Three bouncing dots (the first three of `dot`), for at most a minute.
class LoadingAnimation : public engine::Component {
public:
    std::vector<engine::Transform*> dot;

    void Start() override;
    void StopAnimation();

private:
    engine::Routine DoAnimation();
};

}  // namespace kestro
