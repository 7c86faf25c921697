/*
 * Ties components to a place in the scene: a game object owns its components, embeds its
 * transform, and finds components by type on itself or down the transform tree. Lookups test
 * IsAlive because a retired component can still sit in the list. Activity is a flag on each object
 * combined with those of its ancestors, so switching one object can affect a whole subtree.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/transform.h"

namespace kestro::engine {

class Scene;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Scene& scene() const { return scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeFlag() const { return activeSelf_; }
    bool activeWithParents() const;
    // Runs OnEnable/OnDisable (and Awake on first activation) for the hierarchy below.
    void SetActive(bool value);
    bool HasTag(std::string_view value) const { return tag == value; }

    // The constructor of T runs before the component has an owner, so it cannot reach its game
    // object. Outside a scene build, on an active object, Awake and OnEnable have already run when
    // this returns.
    template <class T, class... A>
    T& AttachComponent(A&&... args) {
        auto component = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // Gives the first live match in the order of attaching, or null. The dynamic_cast also matches
    // a base class or interface of the component.
    template <class T>
    T* FindComponent() const {
        for (const auto& c : components_)
            if (c->IsAlive())
                if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }

    template <class T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (c->IsAlive())
                if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
        return out;
    }

    // Depth-first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* FindComponentBelow(bool includeInactive = false) const {
        // An inactive object ends the search of its whole branch, as nothing below it can be
        // active either.
        if (!includeInactive && !activeWithParents()) return nullptr;
        if (auto* own = FindComponent<T>()) return own;
        for (auto* child : transform_.children())
            if (auto* found = child->gameObject().FindComponentBelow<T>(includeInactive)) return found;
        return nullptr;
    }

    // Same walk as FindComponentBelow, but it gathers every match, a parent's before its
    // children's; empty when nothing matches.
    template <class T>
    std::vector<T*> FindComponentsBelow(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }

    // The raw list, which may include components that are no longer alive; callers check IsAlive
    // themselves.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;
    friend void Destroy(GameObject* object);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeWithParents()) return;
        for (auto* c : FindComponents<T>()) out.push_back(c);
        for (auto* child : transform_.children()) child->gameObject().CollectInChildren<T>(out, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component);
    void PropagateActivation(bool becameActive);
    void MarkDestroyed();

    // A reference cannot be reseated, so an object stays with one scene for life, and that scene
    // must outlive it.
    Scene& scene_;
    Transform transform_;
    bool activeSelf_ = true;
    // Once set, activeWithParents is false here and for the objects below, and SetActive does
    // nothing.
    bool destroyed_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

// Destroys the object, its children and their components at once (OnDisable, OnDestroy);
// references to them read as empty from then on; memory is reclaimed at the end of the frame.
void Destroy(GameObject* object);
// Ends this component alone; its object and the other components live on.
void Destroy(Component* component);

}  // namespace kestro::engine

namespace kestro {

// Defined here because it needs the complete GameObject. It relies on owner_, which Attach sets.
template <class T>
T* engine::Component::FindComponent() const {
    return owner_->FindComponent<T>();
}

}  // namespace kestro
