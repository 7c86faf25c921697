#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "kestro/platform/engine/game_object.h"

namespace kestro::engine {

// A loaded scene: the objects a builder assembled. Objects created while the scene is being
// built (or a prefab instantiated) wake only when the builder returns, so that their authored
// fields are set before Awake runs.
class Scene {
public:
    Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}
    ~Scene();

    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }

    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    std::vector<GameObject*> RootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // Active objects only, like their engine counterparts.
    GameObject* Find(std::string_view name) const;
    GameObject* FindTagged(std::string_view tag) const;

    // Every live component of type T, active or not, in object order. Kept per type and
    // rebuilt only after a component is added or destroyed, so per-frame lookups of cameras,
    // colliders and screens do not walk the scene. Valid until the next such change.
    template <class T>
    const std::vector<T*>& ComponentsOfType() const {
        Registry& entry = registries_[std::type_index(typeid(T))];
        if (!entry.list || entry.version != version_) {
            auto list = std::make_shared<std::vector<T*>>();
            for (const auto& go : objects_)
                if (go->IsAlive())
                    for (auto* c : go->FindComponents<T>()) list->push_back(c);
            entry = {version_, list};
        }
        return *static_cast<const std::vector<T*>*>(entry.list.get());
    }

    template <class T>
    T* FindFirstOfType(bool includeInactive = false) const {
        for (T* c : ComponentsOfType<T>())
            if (includeInactive || c->gameObject().activeWithParents()) return c;
        return nullptr;
    }

    template <class T>
    std::vector<T*> FindAllOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (T* c : ComponentsOfType<T>())
            if (includeInactive || c->gameObject().activeWithParents()) out.push_back(c);
        return out;
    }

private:
    friend class Engine;
    friend class GameObject;
    friend void Destroy(Component* component);
    // A component was added or destroyed: the registries are rebuilt when next asked.
    void ComponentsChanged() { ++version_; }

    struct Registry {
        std::uint64_t version = 0;
        std::shared_ptr<void> list;
    };
    int buildIndex_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    int buildDepth_ = 0;
    std::vector<Component*> pendingWake_;
    std::uint64_t version_ = 1;
    mutable std::unordered_map<std::type_index, Registry> registries_;
};

using SceneBuilder = std::function<void(Scene&)>;

// A template that MakeCopy builds anew each time, under the given parent.
struct Prefab {
    std::function<GameObject&(Scene&, Transform* parent)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

GameObject* MakeCopy(const Prefab& prefab, Transform* parent = nullptr);

}  // namespace kestro::engine
