#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/platform/engine/component.h"
#include "kestro/platform/engine/material.h"
#include "kestro/platform/engine/mesh.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::engine {

class MeshSlot : public Component {
public:
    std::shared_ptr<Mesh> mesh;
};

class Renderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> materials;
    // The first material, or null.
    std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials.front(); }
};

class MeshRenderer : public Renderer {};

struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;  // unit length
};

class Scene;

// A perspective camera. Screen points are pixels with (0, 0) at the bottom left.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000.0f;
    std::shared_ptr<RenderTexture> drawTarget;
    // Marks the AR camera: the frame renderer draws the camera picture behind it.
    bool showsCameraPicture = false;
    bool rendersUi = true;
    // A camera kept for snapshots renders only in the rendering step after RequestRender; its
    // target keeps the last picture otherwise.
    bool rendersOnRequest = false;
    void RequestRender() { renderRequested_ = true; }

    int pixelWidth() const;
    int pixelHeight() const;
    Ray RayThroughScreen(const glm::vec2& screenPoint) const;
    glm::vec3 ScreenPointOf(const glm::vec3& world) const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;

private:
    friend std::vector<Camera*> CamerasToRender(const Scene& scene);
    bool renderRequested_ = false;
};

// The AR camera: the scene's first active camera that shows the camera picture; null when none.
Camera* FindArCamera(const Scene& scene);

// The active cameras of the scene that render in this rendering step, in scene order. A camera
// that renders on request is among them once per request; the request is taken here.
std::vector<Camera*> CamerasToRender(const Scene& scene);

class Engine;

// Draws the loaded scenes in the engine's rendering step: every camera with a target texture
// renders into it; the screen frame is offered to the presenter, if any.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void Render(Engine& engine) = 0;
};

}  // namespace kestro::engine
