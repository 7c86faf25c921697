#include "shell/module/module.h"

#include "shell/module/scene_registry.h"

namespace kestro::shell {

Module::Module(const engine::Services& services) : engine_(services) {
    RegisterScenes(engine_);
    engine_.LoadSceneNow(kFirstScene);
}

int Module::scene() const {
    const auto* active = engine_.activeScene();
    return active ? active->buildIndex() : -1;
}

}  // namespace kestro::shell
