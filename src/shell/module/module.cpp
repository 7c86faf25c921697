#include "kestro/shell/module/module.h"

#include "kestro/shell/module/scene_registry.h"

#include <exception>
#include <string>

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/log.h"

namespace kestro::shell {

Module::Module(const engine::Services& platform) {
    engine_.emplace(platform);
    RegisterScenes(*engine_);
}

Module::~Module() { Stop(); }

void Module::Start() {
    if (engine_) engine_->LoadSceneNow(kFirstScene);
}

// An error that no component's own guard took ends the module, never the host's process: the
// frame logs it and the module quits to the host with the reason.
void Module::Frame(double dt) {
    if (!engine_) return;
    std::string what;
    try {
        engine_->Tick(dt);
        return;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "an unknown error";
    }
    engine::LogError("Frame " + std::to_string(engine_->frameCount()) + " ended by an error (" + what +
                     "); the module quits");
    if (engine::Application* application = engine_->services().application) application->Quit();
}

// Start does not create a new engine, so a stopped module stays stopped.
void Module::Stop() { engine_.reset(); }

int Module::scene() const {
    const auto* active = engine_ ? engine_->activeScene() : nullptr;
    return active ? active->buildIndex() : -1;
}

}  // namespace kestro::shell
