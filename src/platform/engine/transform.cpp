/*
 * Keeps a tree of local poses and derives world values from it on demand. World getters recurse
 * through the parents up to the root and cache nothing, so a change to a local field shows in the
 * next read of the object or its descendants. World setters convert through the parent's inverse
 * and store local values. The Euler helpers at the top translate between degrees and the
 * quaternions in which rotation is stored.
 */
#include "kestro/platform/engine/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"

namespace kestro::engine {

glm::quat QuatFromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {

// Maps an angle into 0 up to 360: -30 becomes 330. Values within 1e-4 of a full turn become 0, so
// rounding noise around zero does not read as almost 360.
float WrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}

}  // namespace

glm::vec3 EulerFromQuat(const glm::quat& q) {
    // Rotation matrix of qy * qx * qz; m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // This matrix element is -sin(x). Rounding can push it just past 1, where asin would give NaN,
    // hence the clamp.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y;
    float z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the heading.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at +90 or -90 degrees, y and z turn about the same axis and only their
        // combination can be recovered. Euler (90, 30, 10) comes back as (90, 20, 0), which is the
        // same rotation.
        z = 0.0f;
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z))};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Walks from the new parent to the root; meeting this object there means the link would close
    // a loop, and the recursive world getters would never end.
    for (Transform* p = parent; p; p = p->parent_) {
        if (p != this) continue;
        LogError("'" + gameObject().name + "' cannot be parented under '" + parent->gameObject().name +
                 "': that is the object itself or one of its children, and a cycle would form; the parent stays");
        return;
    }
    // The world pose must be read before the link changes, since these getters go through parent_.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = scaleInWorld();
    if (parent_) parent_->DetachChild(this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 parentScale = parent_ ? parent_->scaleInWorld() : glm::vec3(1.0f);
        // Undoes the parent's scale per axis: world 6 under parent -2 gives 6 / 2 * -1 = -3. The
        // lower bound avoids a division by zero, and an axis whose parent scale is 0 gets local
        // scale 0.
        localScale = worldScale / glm::max(glm::abs(parentScale), glm::vec3(1e-12f)) * glm::sign(parentScale);
    }
}

// Edits only the child list; the child's own parent_ is left to the caller.
void Transform::DetachChild(Transform* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

// With duplicate names, the child that comes first in the list wins.
Transform* Transform::Find(std::string_view name) const {
    for (auto* child : children_)
        if (child->gameObject().name == name) return child;
    return nullptr;
}

glm::vec3 Transform::localEulerAngles() const { return EulerFromQuat(localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation = QuatFromEuler(degrees); }

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                      glm::scale(glm::mat4(1.0f), localScale);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
    return parent_ ? glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    localPosition = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

void Transform::SetRotation(const glm::quat& world) {
    // Normalizing keeps rounding errors from building up over repeated sets.
    localRotation = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const { return EulerFromQuat(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

// A per-axis product that takes no account of rotations between the levels.
glm::vec3 Transform::scaleInWorld() const { return parent_ ? parent_->scaleInWorld() * localScale : localScale; }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }

void Transform::SetUp(const glm::vec3& direction) {
    const glm::vec3 target = glm::normalize(direction);
    // The arc is a world-space turn, so it multiplies the current rotation from the left.
    SetRotation(glm::rotation(up(), target) * rotation());
}

glm::vec3 Transform::ToWorldPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::ToLocalPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::ToWorldDirection(const glm::vec3& local) const { return rotation() * local; }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 delta = target - position();
    if (glm::length(delta) < 1e-6f) return;
    const glm::vec3 f = glm::normalize(delta);
    glm::vec3 r = glm::cross(worldUp, f);
    // The up hint is parallel to the view direction and gives no right vector, so another axis
    // stands in: z, or y when looking exactly along z.
    if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1) == f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace kestro::engine
