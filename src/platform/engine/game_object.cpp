/*
 * Carries out the state changes of a game object: attaching components, switching it on or off,
 * and destroying it with everything below it. Each change works out which components it touches
 * and hands them to Lifecycle, which runs their callbacks. While the scene is being built,
 * attached components queue in the scene's pendingWake_ and activation changes run no callbacks.
 */
#include "kestro/platform/engine/game_object.h"

#include "kestro/platform/engine/lifecycle.h"
#include "kestro/platform/engine/main_thread.h"
#include "kestro/platform/engine/scene.h"

namespace kestro::engine {
namespace {

void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (auto* child : root.transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeWithParents() const {
    if (destroyed_ || !activeSelf_) return false;
    const Transform* parent = transform_.parent();
    return parent ? parent->gameObject().activeWithParents() : true;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    components_.push_back(std::move(component));
    scene_.ComponentsChanged();
    if (scene_.buildDepth_ > 0) {
        scene_.pendingWake_.push_back(&c);
        return;
    }
    Lifecycle::Wake(c);
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value || destroyed_) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(*this, subtree);
    // An object's effective state hangs on its ancestors too, so it is recorded before the flag
    // flips. A child whose own flag is off reads false before and after its parent is switched on,
    // and so gets no callback.
    std::vector<bool> before;
    before.reserve(subtree.size());
    for (auto* go : subtree) before.push_back(go->activeWithParents());
    activeSelf_ = value;
    if (scene_.buildDepth_ > 0) return;  // the wake after building sees the final state
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        // Asked afresh for each object, since a callback run earlier in this loop may have
        // switched or destroyed a later one.
        const bool now = subtree[i]->activeWithParents();
        if (now != before[i]) subtree[i]->PropagateActivation(now);
    }
}

void GameObject::PropagateActivation(bool becameActive) {
    // Components that a callback attaches here are past this count; Attach wakes them itself.
    // Indexing stays valid when the vector grows, where an iterator would not.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component& c = *components_[i];
        if (becameActive) Lifecycle::Wake(c);
        else Lifecycle::Deactivate(c);
    }
}

void GameObject::MarkDestroyed() {
    std::vector<GameObject*> subtree;
    CollectSubtree(*this, subtree);
    std::vector<Component*> components;
    for (auto* go : subtree)
        if (!go->destroyed_)
            for (auto& c : go->components_) components.push_back(c.get());
    // The whole subtree retires as one group, so every OnDisable in it precedes the first
    // OnDestroy. The destroyed flags follow, so those callbacks still find their objects alive.
    Lifecycle::Retire(components);
    for (auto* go : subtree) {
        go->destroyed_ = true;
        go->EndLife();
    }
    scene_.ComponentsChanged();
    if (transform_.parent()) transform_.parent()->DetachChild(&transform_);
}

void Destroy(GameObject* object) {
    if (!object || !object->IsAlive() || !OnMainThread("Destroy", object->name)) return;
    object->MarkDestroyed();
}

void Destroy(Component* component) {
    if (!component || !component->IsAlive() || !OnMainThread("Destroy", component->gameObject().name)) return;
    Lifecycle::Retire(*component);
    component->gameObject().scene().ComponentsChanged();
}

}  // namespace kestro::engine
