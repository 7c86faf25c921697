/*
 * Keeps the engine in an optional: it exists from construction until Stop, and afterwards Start
 * and Frame do nothing and scene gives -1.
 */
#include "shell/module/module.h"

#include "shell/module/scene_registry.h"

namespace kestro::shell {

Module::Module(const engine::Services& platform) {
    engine_.emplace(platform);
    RegisterScenes(*engine_);
}

Module::~Module() { Stop(); }

void Module::Start() {
    if (engine_) engine_->LoadSceneNow(kFirstScene);
}

void Module::Frame(double dt) {
    if (engine_) engine_->Tick(dt);
}

// Start does not create a new engine, so a stopped module stays stopped.
void Module::Stop() { engine_.reset(); }

int Module::scene() const {
    const auto* active = engine_ ? engine_->activeScene() : nullptr;
    return active ? active->buildIndex() : -1;
}

}  // namespace kestro::shell
