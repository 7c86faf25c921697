#pragma once

#include <functional>
#include <string>

#include "kestro/platform/engine/object.h"
#include "kestro/platform/engine/routine.h"

namespace kestro::engine {

class GameObject;
class Transform;
class Collider;

// A behaviour attached to a game object. The engine calls the hooks in the lifecycle order:
// Awake (once, when the object is first active), OnEnable (each activation), Start (once,
// before the first FixedUpdate/Update), Update and FixedUpdate, OnDisable, OnDestroy; the
// rules for waking and retiring are in lifecycle.h.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isLive() const;

    template <class T>
    T* FindComponent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnOverlapEnd(Collider&) {}

    // Runs the routine up to its first wait, then once per frame; it ends with this component
    // (destroyed or its object deactivated). Starting on an inactive object logs an error.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Calls fn once, at the first frame at least `seconds` after now. Cancelled with the component.
    void Invoke(const std::string& name, double seconds, std::function<void()> fn);
    void CancelNamedCalls();
    void CancelNamedCalls(const std::string& name);
    bool HasNamedCall(const std::string& name) const;

private:
    friend class GameObject;
    friend class Engine;
    friend struct Lifecycle;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
};

}  // namespace kestro::engine
