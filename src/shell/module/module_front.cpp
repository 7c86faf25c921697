/*
 * Forwards the public module interface to the inner shell module, which is held behind a single
 * pointer. Launch keys bypass that module and go straight to the platform's store, so setting them
 * does not need a running engine.
 */
#include "kestro/module.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/shell/module/module.h"
#include "kestro/shell/module/scene_registry.h"

namespace kestro {

// The services are kept apart from the engine so launch keys can be written after the stop too.
struct Module::Running {
    // The services are copied for the launch keys and also passed to the inner module, whose
    // constructor creates the engine and registers the scenes.
    explicit Running(const engine::Services& platform) : services(platform), module(platform) {}
    engine::Services services;
    shell::Module module;
};

// This object owns the allocation, and the destructor deletes it. Deleting it also destroys the
// inner module, which stops the engine if it is still running.
Module::Module(Platform& platform) : running_(new Running(platform.services())) {}

Module::~Module() { delete running_; }

void Module::SetLaunchKey(const char* key, const char* value) {
    // A null key or value, or a platform without a store, makes this a silent no-op.
    if (key && value && running_->services.store) running_->services.store->SetString(key, value);
}

void Module::SetLaunchKey(const char* key, int value) {
    if (key && running_->services.store) running_->services.store->SetInt(key, value);
}

void Module::Start() { running_->module.Start(); }
void Module::Frame(double dt) { running_->module.Frame(dt); }
void Module::Stop() { running_->module.Stop(); }
bool Module::running() const { return running_->module.running(); }
int Module::scene() const { return running_->module.scene(); }
const char* Module::SceneName(int buildIndex) { return shell::SceneName(buildIndex); }

}  // namespace kestro
