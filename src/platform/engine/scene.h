#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"

namespace engine {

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
    GameObject* FindWithTag(std::string_view tag) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& go : objects_)
            if (go->IsAlive() && (includeInactive || go->activeInHierarchy()))
                if (auto* c = go->GetComponent<T>()) return c;
        return nullptr;
    }

    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& go : objects_)
            if (go->IsAlive() && (includeInactive || go->activeInHierarchy()))
                for (auto* c : go->GetComponents<T>()) out.push_back(c);
        return out;
    }

private:
    friend class Engine;
    friend class GameObject;
    int buildIndex_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    int buildDepth_ = 0;
    std::vector<Component*> pendingWake_;
};

using SceneBuilder = std::function<void(Scene&)>;

// A template that instantiation builds anew each time, under the given parent.
struct Prefab {
    std::function<GameObject&(Scene&, Transform* parent)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);

}  // namespace engine
