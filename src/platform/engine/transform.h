#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kestro::engine {

class GameObject;

// Position, rotation and scale in a hierarchy. Axes follow the scene convention:
// +x right, +y up, +z forward. Euler angles are degrees, applied about z, then x, then y.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays, otherwise keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by object name, or null.
    Transform* Find(std::string_view name) const;

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 scaleInWorld() const;

    glm::vec3 forward() const;
    glm::vec3 up() const;
    glm::vec3 right() const;
    // Turns the rotation so that up() becomes the given direction, by the shortest arc.
    void SetUp(const glm::vec3& direction);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 ToWorldPoint(const glm::vec3& local) const;
    glm::vec3 ToLocalPoint(const glm::vec3& world) const;
    glm::vec3 ToWorldDirection(const glm::vec3& local) const;

    // Points forward() at the target with worldUp as the up hint.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0.0f, 1.0f, 0.0f});

private:
    friend class GameObject;
    void DetachChild(Transform* child);

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// Scene-convention Euler helpers (degrees; z, then x, then y).
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& rotation);

}  // namespace kestro::engine
