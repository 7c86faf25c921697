/*
 * Ties each build index to a display name and a builder function, so that the engine can later
 * load a scene by its index alone.
 */
#include "kestro/shell/module/scene_registry.h"

#include "kestro/portal/portal_scene.h"
#include "kestro/program/hunt_scene.h"
#include "kestro/shell/first_scene.h"

namespace kestro::shell {

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kFirstScene, SceneName(kFirstScene), BuildFirstScene);
    engine.RegisterScene(kPortalScene, SceneName(kPortalScene), Portal::BuildPortalScene);
    engine.RegisterScene(kHuntScene, SceneName(kHuntScene), GamedayProgram::BuildHuntScene);
}

// Accepts numbers that are not scenes: -1, which the module reports when no scene is active, gives
// "Unknown".
const char* SceneName(int buildIndex) {
    switch (buildIndex) {
        case kFirstScene: return "First";
        case kPortalScene: return "Portal";
        case kHuntScene: return "Hunt";
    }
    return "Unknown";
}

}  // namespace kestro::shell
