/*
 * Paints one camera's view into the framebuffer that is bound: the camera picture as a backdrop,
 * then the meshes by queue, then the canvases placed in the world. Caches, shader program and
 * vertex stream come from DrawResources and are shared by these steps, so each step sets the
 * program values it needs. Depth and stencil are cleared here but colour isn't, so what the target
 * already shows remains wherever nothing is painted.
 */
#include "kestro/backends/render/scene_painter.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "kestro/backends/render/gl_state.h"
#include "kestro/backends/render/ui_painter.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/material_look.h"

namespace kestro::backends::render {

using engine::MeshRenderer;

namespace {

// Borrows the renderer and the cached buffers, so a list of these has to be used before either is
// released.
struct MeshDraw {
    const MeshRenderer* renderer;
    const GlMeshCache::Buffers* buffers;
    engine::MaterialLook look;
    glm::mat4 world;
    float distance;
};

std::vector<MeshDraw> CollectMeshes(DrawResources& resources, const engine::Scene& scene, glm::vec3 eye) {
    std::vector<MeshDraw> draws;
    for (const MeshRenderer* renderer : scene.FindAllOfType<MeshRenderer>()) {
        if (!renderer->isLive()) continue;
        const auto* filter = renderer->FindComponent<engine::MeshSlot>();
        const auto material = renderer->material();
        if (!filter || !material) continue;
        const auto* buffers = resources.meshes.For(filter->mesh);
        if (!buffers) continue;
        engine::MaterialLook look = engine::LookOf(*material);
        // insert reports true only for a name not yet in the set, so a shader is warned about once
        // and not every frame.
        if (!look.knownShader && resources.reportedShaders.insert(material->shader).second)
            engine::LogWarning("GlFrameRenderer: unknown shader \"" + material->shader + "\" (material " +
                               material->name + "); drawn as Standard");
        const engine::Transform& t = renderer->transform();
        draws.push_back({renderer, buffers, std::move(look), t.localToWorldMatrix(), glm::length(t.position() - eye)});
    }
    std::stable_sort(draws.begin(), draws.end(), [](const MeshDraw& a, const MeshDraw& b) {
        // The queue outranks distance: a draw in queue 1 precedes one in queue 2 however far away
        // either is.
        if (a.look.queue != b.look.queue) return a.look.queue < b.look.queue;
        return a.look.blend && a.distance > b.distance;
    });
    return draws;
}

}  // namespace

void PaintCoverPicture(DrawResources& resources, const std::shared_ptr<engine::Texture>& picture,
                       glm::ivec2 targetSize) {
    const float pw = static_cast<float>(picture->width());
    const float ph = static_cast<float>(picture->height());
    // The larger ratio makes the picture fill the target, with the excess cropped evenly. A
    // 400x400 picture on a 1000x500 target gets max(2.5, 1.25) = 2.5, so halfU is 0.5 and halfV is
    // 0.25: the full width shows, and V runs from 0.25 to 0.75.
    const float scale = std::max(static_cast<float>(targetSize.x) / pw, static_cast<float>(targetSize.y) / ph);
    const float halfU = static_cast<float>(targetSize.x) / scale / pw * 0.5f;
    const float halfV = static_cast<float>(targetSize.y) / scale / ph * 0.5f;
    const GlTextureRef texture = resources.textures.For(picture);

    ApplyUiState(engine::StencilCompare::Disabled, false);
    // The UI state turns blending on; with it off again the picture replaces the colour beneath,
    // whatever its alpha.
    glDisable(GL_BLEND);
    UnlitProgram& program = resources.program;
    program.Use();
    // The corners are already in clip space, from -1 to 1, so no transform is wanted.
    program.SetTransform(glm::mat4(1.0f));
    program.SetTint(glm::vec4(1.0f));
    program.SetFlipV(texture.topDown);
    program.SetCoverageOnly(false);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glBindSampler(0, resources.clampSampler.id());
    std::vector<float> vertices;
    const float corners[4][3] = {{-1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
    AppendQuad(vertices, corners, 0.5f - halfU, 0.5f - halfV, 0.5f + halfU, 0.5f + halfV);
    resources.stream.DrawTriangles(vertices);
    // A bound sampler overrides the texture's own wrap and filter settings, so it must go before
    // the meshes are drawn.
    glBindSampler(0, 0);
}

void PaintCameraView(DrawResources& resources, const engine::Scene& scene, const engine::Camera& camera,
                     glm::ivec2 targetSize, const std::shared_ptr<engine::Texture>& cameraPicture,
                     const std::vector<engine::UiCanvasLayout>& worldCanvases) {
    // Clears obey the write masks, and an earlier draw may have left these closed, which would
    // keep old depth and stencil values.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Drawn without depth writes, so any mesh within the view can paint over it.
    if (camera.showsCameraPicture && cameraPicture) PaintCoverPicture(resources, cameraPicture, targetSize);

    const glm::mat4 clipFromWorld = camera.projectionMatrix() * camera.viewMatrix();
    UnlitProgram& program = resources.program;
    program.Use();
    program.SetCoverageOnly(false);
    glActiveTexture(GL_TEXTURE0);
    for (const MeshDraw& draw : CollectMeshes(resources, scene, camera.transform().position())) {
        // A negative determinant means an odd number of flipped axes: scale (-1, 1, 1) is
        // mirrored, (-1, -1, 1) isn't.
        ApplyLook(draw.look, glm::determinant(glm::mat3(draw.world)) < 0.0f);
        program.SetTransform(clipFromWorld * draw.world);
        program.SetTint(draw.look.tint);
        GlTextureRef texture = resources.textures.For(draw.look.mainTexture);
        // A video playing for the object takes the place of the material's texture, along with its
        // row order.
        if (auto video = resources.videos.ForObject(draw.renderer->gameObject())) texture = *video;
        glBindTexture(GL_TEXTURE_2D, texture.id);
        program.SetFlipV(texture.topDown);
        glBindVertexArray(draw.buffers->vertexArray.id());
        // The null pointer is an offset of zero into the index buffer that the vertex array
        // recorded.
        glDrawElements(GL_TRIANGLES, draw.buffers->indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    // The last mesh may have switched colour writes off, which would also affect later draws and
    // clears.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Canvases come after the meshes so that the depth buffer they may be tested against is
    // filled.
    for (const engine::UiCanvasLayout& canvas : worldCanvases)
        if (canvas.worldSpace) PaintCanvas(resources, canvas, clipFromWorld * canvas.canvasToWorld);
}

}  // namespace kestro::backends::render
