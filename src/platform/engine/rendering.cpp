/*
 * Works out how a camera maps the world to its picture: target size, view and projection matrices,
 * and conversion between screen points and world space in both directions. Sizes come from the
 * draw target when one is set, otherwise from the application's screen. CamerasToRender picks the
 * cameras to draw and uses up their render requests.
 */
#include "kestro/platform/engine/rendering.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/scene.h"

namespace kestro::engine {
namespace {

float Aspect(const Camera& camera) {
    const int height = camera.pixelHeight();
    // A target without height gets a square aspect instead of a division by zero.
    return height > 0 ? static_cast<float>(camera.pixelWidth()) / static_cast<float>(height) : 1.0f;
}

// Half the view's height at depth 1: a field of view of 90 degrees gives 1.
float TanHalfFov(const Camera& camera) { return std::tan(glm::radians(camera.fieldOfView) * 0.5f); }

}  // namespace

Camera* FindArCamera(const Scene& scene) {
    for (auto* camera : scene.FindAllOfType<Camera>())
        if (camera->showsCameraPicture) return camera;
    return nullptr;
}

int Camera::pixelWidth() const {
    if (drawTarget) return drawTarget->width();
    const Application* app = Engine::HasCurrent() ? Platform().application : nullptr;
    return app ? app->screenWidth() : 0;
}

int Camera::pixelHeight() const {
    if (drawTarget) return drawTarget->height();
    const Application* app = Engine::HasCurrent() ? Platform().application : nullptr;
    return app ? app->screenHeight() : 0;
}

// View space keeps the scene convention: +x right, +y up, +z forward.
glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Built from position and rotation only, so scale on the camera's object does not distort the
    // view.
    return glm::inverse(glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()));
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), Aspect(*this), nearClipPlane, farClipPlane);
}

Ray Camera::RayThroughScreen(const glm::vec2& screenPoint) const {
    const float width = static_cast<float>(std::max(pixelWidth(), 1));
    const float height = static_cast<float>(std::max(pixelHeight(), 1));
    const float tanHalf = TanHalfFov(*this);
    // Maps pixels to -1..1, then onto the plane at depth 1. At 90 degrees on a 200 by 100 target,
    // point (200, 50) gives (2, 0, 1).
    const glm::vec3 local((2.0f * screenPoint.x / width - 1.0f) * tanHalf * Aspect(*this),
                          (2.0f * screenPoint.y / height - 1.0f) * tanHalf, 1.0f);
    const Transform& t = transform();
    return {t.position(), glm::normalize(t.rotation() * local)};
}

// z of the result is the depth along the camera's forward axis, negative behind the camera.
glm::vec3 Camera::ScreenPointOf(const glm::vec3& world) const {
    const Transform& t = transform();
    const glm::vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    constexpr float kMinDepth = 1e-6f;
    // Keeps the divisor off zero without changing its sign. The returned z is still the true
    // depth; callers should check it, as x and y come out mirrored behind the camera.
    const float depth = std::abs(local.z) < kMinDepth ? std::copysign(kMinDepth, local.z) : local.z;
    const float tanHalf = TanHalfFov(*this);
    const glm::vec2 ndc(local.x / (depth * tanHalf * Aspect(*this)), local.y / (depth * tanHalf));
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(pixelWidth()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(pixelHeight()), local.z};
}

std::vector<Camera*> CamerasToRender(const Scene& scene) {
    std::vector<Camera*> out;
    for (Camera* camera : scene.ComponentsOfType<Camera>()) {
        if (!camera->isLive()) continue;
        if (camera->rendersOnRequest && !camera->renderRequested_) continue;
        // Cleared only for a camera that is picked, so a request on one that is not live stays
        // pending. A second call would skip on-request cameras until they are requested again.
        camera->renderRequested_ = false;
        out.push_back(camera);
    }
    return out;
}

}  // namespace kestro::engine
