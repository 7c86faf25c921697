/*
 * Creates, finds and tears down a scene's objects, and builds prefab copies into the active scene.
 * New objects are appended to one owning list; the lookups walk it in order and skip entries that
 * are no longer alive.
 */
#include "kestro/platform/engine/scene.h"

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/main_thread.h"

namespace kestro::engine {

// Runs while objects_ still holds the storage, which is freed only after this body ends.
Scene::~Scene() {
    for (auto& go : objects_)
        if (go->IsAlive() && !go->transform().parent()) Destroy(go.get());
}

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    // Made anyway: the caller holds on to what it gets back.
    OnMainThread("CreateGameObject", name);
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    // Refers to the object itself, not to its slot in the list, so it stays valid when the vector
    // grows.
    GameObject& go = *objects_.back();
    if (parent) go.transform().SetParent(parent, false);
    return go;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& go : objects_)
        if (go->IsAlive() && !go->transform().parent()) out.push_back(go.get());
    return out;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& go : objects_)
        if (go->IsAlive() && go->activeWithParents() && go->name == name) return go.get();
    return nullptr;
}

GameObject* Scene::FindTagged(std::string_view tag) const {
    for (const auto& go : objects_)
        if (go->IsAlive() && go->activeWithParents() && go->tag == tag) return go.get();
    return nullptr;
}

// Gives null without a current engine, an active scene or a build function, so callers have to
// check.
GameObject* MakeCopy(const Prefab& prefab, Transform* parent) {
    Engine* engine = Engine::CurrentFor("MakeCopy");
    Scene* scene = engine ? engine->activeScene() : nullptr;
    if (!scene || !prefab) return nullptr;
    return &engine->BuildInto(*scene, [&](Scene& s) -> GameObject& { return prefab.build(s, parent); });
}

}  // namespace kestro::engine
