#pragma once

#include <memory>

namespace kestro::engine {

class Component;
class GameObject;
void Destroy(GameObject* object);
void Destroy(Component* component);

// Base of everything that can be destroyed while others still point at it.
// A Ref to a destroyed object reads as empty.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    bool IsAlive() const { return static_cast<bool>(life_); }
    std::weak_ptr<int> LifeToken() const { return life_; }

protected:
    // Called by the engine when the object is destroyed.
    void EndLife() { life_.reset(); }

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    friend struct Lifecycle;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), life_(object ? object->LifeToken() : std::weak_ptr<int>{}) {}

    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<int> life_;
};

}  // namespace kestro::engine
