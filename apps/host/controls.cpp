/*
 * Builds the chosen scene in an engine with an in-memory store, without running frames, and prints
 * the names of its objects that have a button. An unknown scene name returns 2 and a scene that
 * can't be built returns 1.
 */
#include "host/controls.h"

#include <set>

#include "kestro/backends/desktop/memory_key_value_store.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/ui.h"
#include "kestro/platform/storage/key_value_store.h"
#include "kestro/shell/module/scene_registry.h"

namespace kestro::host {

int PrintControls(const std::string& scene, std::ostream& out, std::ostream& err) {
    int index = -1;
    if (scene == "first") index = shell::kFirstScene;
    else if (scene == "portal") index = shell::kPortalScene;
    else if (scene == "hunt") index = shell::kHuntScene;
    if (index < 0) {
        err << "unknown scene " << scene << " (first, portal or hunt)\n";
        return 2;
    }
    auto store = backends::desktop::MakeMemoryKeyValueStore();
    engine::DesktopApplication app("/nonexistent", "/nonexistent");
    engine::Services services;
    // Services takes plain pointers, so the store and the application are declared before the
    // engine and destroyed after it.
    services.store = store.get();
    services.application = &app;
    engine::Engine eng(services);
    shell::RegisterScenes(eng);
    auto built = eng.BuildSceneAsleep(index);
    if (!built) return 1;
    // The set sorts the names and prints a name shared by several buttons once.
    std::set<std::string> names;
    for (const auto& go : built->objects())
        if (go->FindComponent<engine::Button>()) names.insert(go->name);
    for (const auto& name : names) out << name << "\n";
    return 0;
}

}  // namespace kestro::host
