/*
 * Draws a scene's cameras into their target textures and the screen into a framebuffer of its own,
 * one Render call per frame. Render first waits for the previous frame's fence, then starts and
 * collects the pixel reads of targets drawn earlier, and only then draws: targets, screen, and a
 * new fence at the end. Cameras that would repeat the screen's view are set aside in screenTwins_
 * and get a copy while the screen is drawn. The targets_ map carries each target's framebuffer and
 * read state from frame to frame, while drawnTargets and screenTwins_ start empty in each frame.
 */
#include "kestro/backends/render/gl_frame_renderer.h"

#include <optional>
#include <utility>

#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include "kestro/backends/render/draw_resources.h"
#include "kestro/backends/render/gl_context.h"
#include "kestro/backends/render/gl_render_target.h"
#include "kestro/backends/render/scene_painter.h"
#include "kestro/backends/render/ui_occlusion.h"
#include "kestro/backends/render/ui_painter.h"
#include "kestro/platform/ar/plane_detection.h"
#include "kestro/platform/engine/application.h"
#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/game_object.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/ui_layout.h"

namespace kestro::backends::render {

using engine::Camera;
using engine::LogError;
using engine::Scene;
using engine::Texture;

namespace {

// Two seconds, the longest a frame waits for the one before it, so a stalled driver cannot hold
// the caller for ever.
constexpr GLuint64 kFrameWaitNanoseconds = 2'000'000'000;

// A picture counts only if its buffer has exactly the size its dimensions promise: 640 by 480 with
// 3 channels needs 921600 bytes. The factors are widened before multiplying so that large sizes do
// not overflow int.
bool IsUsable(const Texture& picture) {
    return picture.width() > 0 && picture.height() > 0 &&
           picture.pixels().size() == static_cast<std::size_t>(picture.width()) *
                                          static_cast<std::size_t>(picture.height()) *
                                          static_cast<std::size_t>(picture.channels());
}

void ClearToBlack() {
    // glClear obeys the write masks, so a mask left closed by earlier painting would let old
    // contents through.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// A camera that draws into a target of the screen's size exactly what the one screen camera
// draws, without UI, would draw the screen's scene a second time: it takes a copy instead.
bool SeesTheScreen(const Camera& camera, const std::vector<Camera*>& cameras, glm::ivec2 screenSize) {
    const Camera* screenCamera = nullptr;
    for (const Camera* other : cameras) {
        if (other->drawTarget) continue;
        // With two screen cameras the screen mixes their views, so neither can stand for it.
        if (screenCamera) return false;
        screenCamera = other;
    }
    const auto& texture = camera.drawTarget;
    // The comparisons are exact on purpose: a camera that differs in the least is drawn on its
    // own, which costs time but gives the right picture.
    return screenCamera && !camera.rendersUi && texture && texture->width() == screenSize.x &&
           texture->height() == screenSize.y && camera.showsCameraPicture == screenCamera->showsCameraPicture &&
           camera.transform().position() == screenCamera->transform().position() &&
           camera.viewMatrix() == screenCamera->viewMatrix() &&
           camera.projectionMatrix() == screenCamera->projectionMatrix();
}

}  // namespace

// The GL side of one target texture. The owner is held weakly so that targets_ does not keep a
// texture alive, and an expired owner shows that the map's key, a bare address, may by now belong
// to another texture.
struct GlFrameRenderer::Target {
    std::weak_ptr<engine::RenderTexture> owner;
    GlRenderTarget gl;
    // Set by PrepareTarget and cleared at the end of Render, so it speaks of the current frame
    // only.
    bool used = false;
    bool failed = false;      // reported once
    bool readWanted = false;  // drawn in the last frame, its read not yet started
};

std::unique_ptr<GlFrameRenderer> GlFrameRenderer::Create(GlRendererOptions options, std::string* error) {
    auto context = GlContext::CreateOffscreen(error);
    if (!context) return nullptr;
    auto resources = std::make_unique<DrawResources>(options.media, options.waitForVideoFrames);
    std::string why;
    // Needs the new context to be current, as CreateOffscreen leaves it. A shader that does not
    // build is fatal, while a missing font below only costs texts or emoji.
    if (!resources->program.Build(context->shaderVersion(), &why)) {
        if (error) *error = "OpenGL shader does not build: " + why;
        return nullptr;
    }
    // The first face loaded becomes the main one, so the emoji font is tried only after the main
    // font has loaded.
    if (!resources->font.Load(options.fontFile, &why))
        engine::LogWarning("GlFrameRenderer: " + why + "; texts are not drawn (install fonts-dejavu-core)");
    else if (!resources->font.Load(options.emojiFontFile, &why))
        engine::LogWarning("GlFrameRenderer: " + why + "; emoji are drawn as U+FFFD (install fonts-noto-color-emoji)");
    return std::unique_ptr<GlFrameRenderer>(
        new GlFrameRenderer(std::move(context), std::move(resources), options.skipCoveredUi));
}

GlFrameRenderer::GlFrameRenderer(std::unique_ptr<GlContext> context, std::unique_ptr<DrawResources> resources,
                                 bool skipCoveredUi)
    : context_(std::move(context)), resources_(std::move(resources)), skipCoveredUi_(skipCoveredUi) {}

GlFrameRenderer::~GlFrameRenderer() {
    // GL objects go while their context is current.
    context_->MakeCurrent();
    WaitForPreviousFrame();
    // Textures can outlive the renderer, so their pending marks are cleared before the targets go.
    DropReadBacks();
    resources_.reset();
    targets_.clear();
    screen_.reset();
}

void GlFrameRenderer::Render(engine::Engine& engine) {
    if (!context_->MakeCurrent()) {
        // contextLost_ is not reset, so the error is logged once and not in every frame.
        if (!contextLost_) LogError("GlFrameRenderer: the OpenGL context cannot be made current; nothing is drawn");
        contextLost_ = true;
        DropReadBacks();
        return;
    }
    WaitForPreviousFrame();
    // Last frame's targets must be read before this frame draws over them, and after the wait
    // above, when their drawing is over.
    StartReadBacks();
    FinishReadBacks();
    const engine::Services& services = engine.services();
    const Scene* scene = engine.activeScene();
    std::shared_ptr<Texture> picture = services.ar ? services.ar->cameraPicture : nullptr;
    if (picture && !IsUsable(*picture)) picture = nullptr;

    // Entries are added as targets are drawn, so presence in this map means drawn in this frame.
    resources_->drawnTargets.clear();
    screenTwins_.clear();
    std::vector<Camera*> cameras;
    const engine::Application* app = services.application;
    // Without an application the size is 0 by 0: the screen is skipped, and no camera becomes a
    // twin, because RenderTargets passes over empty textures before it compares sizes.
    const glm::ivec2 screenSize = app ? glm::ivec2(app->screenWidth(), app->screenHeight()) : glm::ivec2(0);
    if (scene) {
        cameras = engine::CamerasToRender(*scene);
        resources_->videos.Update(*scene, services.application);
        RenderTargets(*scene, cameras, picture, screenSize);
    }
    // Runs without a scene too, which gives a black frame. It comes after RenderTargets because
    // that call fills screenTwins_, which is served here.
    if (screenSize.x > 0 && screenSize.y > 0) RenderScreen(scene, cameras, picture, screenSize);
    ReadBackTargets();
    if (scene) resources_->preparation.Step(*resources_, *scene, picture);
    // Placed after all of the frame's drawing, so the next frame's wait covers everything issued
    // above. The flush sends the work off now instead of leaving it queued until that wait.
    previousFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();

    resources_->textures.ForgetReleased();
    resources_->meshes.ForgetReleased();
    // A target lives as long as its texture, so a camera that renders on request keeps its
    // framebuffer between requests.
    std::erase_if(targets_, [](auto& item) {
        // The predicate also resets the flag, which works because erase_if visits each entry once.
        // Entries whose texture is gone are destroyed here, while the context is current.
        item.second->used = false;
        return item.second->owner.expired();
    });
}

GlFrameRenderer::Target* GlFrameRenderer::PrepareTarget(Camera& camera) {
    const auto& texture = camera.drawTarget;
    // Creates an empty slot on first use. A slot with an expired owner belonged to an earlier
    // texture at the same address and is replaced, so its framebuffer and read state are not
    // carried over.
    auto& slot = targets_[texture.get()];
    if (!slot || slot->owner.expired()) {
        slot = std::make_unique<Target>();
        slot->owner = texture;
    }
    slot->used = true;
    // Called on each use, so the framebuffer follows a texture whose size has changed.
    if (slot->gl.Prepare(texture->width(), texture->height())) return slot.get();
    if (!slot->failed)
        LogError("GlFrameRenderer: no framebuffer of " + std::to_string(texture->width()) + "x" +
                 std::to_string(texture->height()) + " for camera " + camera.gameObject().name +
                 "; its target texture is not drawn");
    slot->failed = true;
    return nullptr;
}

void GlFrameRenderer::RenderTargets(const Scene& scene, const std::vector<Camera*>& cameras,
                                    const std::shared_ptr<Texture>& picture, glm::ivec2 screenSize) {
    for (Camera* camera : cameras) {
        const auto& texture = camera->drawTarget;
        if (!texture || texture->width() <= 0 || texture->height() <= 0) continue;
        // The screen is not drawn yet at this point, so the camera is only noted;
        // CopyScreenToTwins fills its target later in the frame.
        if (SeesTheScreen(*camera, cameras, screenSize)) {
            screenTwins_.push_back(camera);
            continue;
        }
        Target* slot = PrepareTarget(*camera);
        if (!slot) continue;
        const glm::ivec2 size{texture->width(), texture->height()};
        slot->gl.Bind();
        ClearToBlack();
        // Canvases are laid out anew for each target, since the layout depends on the target's
        // size and not the screen's.
        const auto canvases = engine::LayoutCanvases(scene, size);
        PaintCameraView(*resources_, scene, *camera, size, picture, canvases);
        if (camera->rendersUi) PaintOverlays(canvases, size);
        resources_->drawnTargets[texture.get()] = slot->gl.colorTexture();
    }
}

// Must run after the screen's scene and before its overlays, because twins are cameras that do not
// render UI.
void GlFrameRenderer::CopyScreenToTwins() {
    for (Camera* camera : screenTwins_) {
        Target* slot = PrepareTarget(*camera);
        if (!slot) continue;
        slot->gl.CopyColorFrom(*screen_);
        resources_->drawnTargets[camera->drawTarget.get()] = slot->gl.colorTexture();
    }
    // Preparing and copying targets can leave another framebuffer bound, and the overlays that
    // follow belong on the screen.
    if (!screenTwins_.empty()) screen_->Bind();
}

void GlFrameRenderer::WaitForPreviousFrame() {
    if (!previousFrame_) return;
    auto fence = static_cast<GLsync>(previousFrame_);
    // The flush bit makes sure the fence itself has reached the driver; an unsent fence would
    // never signal. The result is not looked at, so after a timeout the frame goes on.
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNanoseconds);
    glDeleteSync(fence);
    previousFrame_ = nullptr;
}

// The targets drawn this frame are read in the next one, once the wait for this frame is
// over: a read started now would make this frame wait for all of its own drawing (a software
// driver reads the framebuffer at once), on top of the wait for the frame before.
void GlFrameRenderer::ReadBackTargets() {
    for (auto& [texture, slot] : targets_) {
        auto owner = slot->owner.lock();
        // A target whose framebuffer could not be prepared is marked used but is missing from
        // drawnTargets, so no read is asked for.
        if (!slot->used || !owner || !resources_->drawnTargets.count(texture)) continue;
        slot->readWanted = true;
        owner->SetPixelsPending(true);
    }
}

// Into pixel buffers that this frame or a later one hands over: the frame never waits for a
// target's pixels.
void GlFrameRenderer::StartReadBacks() {
    bool started = false;
    for (auto& [texture, slot] : targets_) {
        // The exchange clears the request in either case, so a texture that has gone does not
        // leave one behind for later frames.
        if (!std::exchange(slot->readWanted, false) || slot->owner.expired()) continue;
        slot->gl.StartRead();
        started = true;
    }
    if (started) glFlush();
}

void GlFrameRenderer::FinishReadBacks() {
    for (auto& [texture, slot] : targets_) {
        auto owner = slot->owner.lock();
        // The locked owner keeps the pixel buffer alive while it is filled. If FinishRead returns
        // false the texture stays pending and is tried again in the next frame.
        if (owner && slot->gl.reading() && slot->gl.FinishRead(owner->pixels())) owner->SetPixelsPending(false);
    }
}

// Makes no GL calls of its own, so Render can use it even when the context cannot be made current.
void GlFrameRenderer::DropReadBacks() {
    for (auto& [texture, slot] : targets_) {
        slot->readWanted = false;
        if (auto owner = slot->owner.lock()) owner->SetPixelsPending(false);
    }
}

void GlFrameRenderer::RenderScreen(const Scene* scene, const std::vector<Camera*>& cameras,
                                   const std::shared_ptr<Texture>& picture, glm::ivec2 size) {
    if (!screen_) screen_ = std::make_unique<GlRenderTarget>();
    if (!screen_->Prepare(size.x, size.y)) {
        LogError("GlFrameRenderer: no framebuffer for a screen of " + std::to_string(size.x) + "x" +
                 std::to_string(size.y));
        return;
    }
    screen_->Bind();
    ClearToBlack();
    std::vector<engine::UiCanvasLayout> canvases;
    // Without a scene the camera list is empty as well, so the loop below that dereferences scene
    // does not run.
    if (scene) canvases = engine::LayoutCanvases(*scene, size);
    bool anyScreenCamera = false;
    bool drawsUi = false;
    for (const Camera* camera : cameras) {
        if (camera->drawTarget) continue;
        anyScreenCamera = true;
        drawsUi = drawsUi || camera->rendersUi;
    }
    // With no screen camera at all the overlays are still drawn, over black. If there are screen
    // cameras, at least one of them must render UI.
    const bool overlays = drawsUi || !anyScreenCamera;
    std::optional<UiCover> cover;
    // A cover only matters when overlays are drawn, since it is one of their elements that hides
    // what lies beneath.
    if (overlays && skipCoveredUi_)
        cover = LastCover(canvases, size,
                          [this](const engine::UiElement& element) { return DrawsOpaque(*resources_, element); });
    // The cameras that take a copy of the screen's scene still want it drawn.
    if (!cover || !screenTwins_.empty())
        for (Camera* camera : cameras)
            if (!camera->drawTarget) PaintCameraView(*resources_, *scene, *camera, size, picture, canvases);
    CopyScreenToTwins();
    if (overlays) PaintOverlays(canvases, size, cover);
    screenDrawn_ = true;
    // Makes the next screenFrame call read the pixels again; frames that nobody asks for are not
    // read back.
    screenStale_ = true;
}

void GlFrameRenderer::PaintOverlays(const std::vector<engine::UiCanvasLayout>& canvases, glm::ivec2 size,
                                    const std::optional<UiCover>& cover) {
    // One unit is one pixel, with the origin at the bottom left and y up. On a 1920 by 1080 screen
    // the point (960, 540) lands at the clip-space centre (0, 0).
    const glm::mat4 clipFromScreen = glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y),
                                                -1.0f, 1.0f);
    // With a cover at canvas 2, element 5, canvases 0 and 1 are skipped, canvas 2 starts at its
    // element 5 and canvas 3 is painted from element 0.
    const UiCover from = cover.value_or(UiCover{});
    for (std::size_t i = from.canvas; i < canvases.size(); ++i)
        if (!canvases[i].worldSpace)
            PaintCanvas(*resources_, canvases[i], clipFromScreen, i == from.canvas ? from.element : 0);
}

const Texture* GlFrameRenderer::screenFrame() {
    if (!screenDrawn_ || !screen_) return nullptr;
    if (screenStale_) {
        // Callers come from outside Render, when another context may be current on the thread.
        if (!context_->MakeCurrent()) return nullptr;
        // The texture is replaced only when the screen's size has changed; otherwise its buffer is
        // reused, which is why an earlier result is overwritten by a later call.
        if (screenFrame_.width() != screen_->width() || screenFrame_.height() != screen_->height())
            screenFrame_ = Texture(screen_->width(), screen_->height());
        screen_->ReadTopDown(screenFrame_.pixels());
        screenStale_ = false;
    }
    return &screenFrame_;
}

}  // namespace kestro::backends::render
