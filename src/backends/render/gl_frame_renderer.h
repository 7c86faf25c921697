#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "kestro/backends/media/ffmpeg_media_probe.h"
#include "kestro/backends/render/ui_occlusion.h"
#include "kestro/platform/engine/rendering.h"
#include "kestro/platform/engine/texture.h"
#include "kestro/platform/media/media_probe.h"

namespace kestro::engine {
struct UiCanvasLayout;
class Scene;
}  // namespace kestro::engine

namespace kestro::backends::render {

class GlContext;
class GlRenderTarget;
struct DrawResources;

struct GlRendererOptions {
    std::filesystem::path fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Draws the emoji the main font lacks; without it they show as U+FFFD.
    std::filesystem::path emojiFontFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    // How video surfaces open their media (the CA for https clips).
    backends::media::MediaProbeOptions media;
    // Each frame shows exactly the video picture at the player's time, waiting for the decoder
    // when it is behind; a host running in real time may prefer to show what is ready.
    bool waitForVideoFrames = true;
    // A screen overlay drawn opaque over the whole screen hides the camera's view and the
    // overlays before it: they are not drawn. Off, they are, for frames to compare against.
    bool skipCoveredUi = true;
};

// Draws the scene with OpenGL on an offscreen context. Every active camera with a target
// texture renders into it (its pixels are read back each time it renders: every frame, or
// once per request for a camera that renders on request; they arrive in the target a frame or
// two later, pending until then); the cameras without one
// render the screen frame at the application's screen size. An AR camera (showsCameraPicture)
// draws the AR camera picture behind the scene. Screen-space canvases are drawn over the
// screen frame, and over a camera's target texture when the camera renders UI; world-space
// canvases are part of every camera's view.
class GlFrameRenderer : public engine::FrameRenderer {
public:
    // Null, with the reason in *error, when OpenGL cannot be had on this machine.
    static std::unique_ptr<GlFrameRenderer> Create(GlRendererOptions options, std::string* error);
    ~GlFrameRenderer() override;
    GlFrameRenderer(const GlFrameRenderer&) = delete;
    GlFrameRenderer& operator=(const GlFrameRenderer&) = delete;

    void Render(engine::Engine& engine) override;

    // The last screen frame, RGBA rows top to bottom, read back on the first call after each
    // frame; null before the first frame or without a screen size. Valid until the next call.
    const engine::Texture* screenFrame();

private:
    GlFrameRenderer(std::unique_ptr<GlContext> context, std::unique_ptr<DrawResources> resources, bool skipCoveredUi);
    struct Target;

    void RenderTargets(const engine::Scene& scene, const std::vector<engine::Camera*>& cameras,
                       const std::shared_ptr<engine::Texture>& picture, glm::ivec2 screenSize);
    void RenderScreen(const engine::Scene* scene, const std::vector<engine::Camera*>& cameras,
                      const std::shared_ptr<engine::Texture>& picture, glm::ivec2 size);
    // The camera's target, ready to draw into; null (reported once) when it cannot be had.
    Target* PrepareTarget(engine::Camera& camera);
    // Copies the screen's scene, before its overlays, into the targets of the cameras that see it.
    void CopyScreenToTwins();
    void ReadBackTargets();
    void StartReadBacks();
    // Hands over the targets' pixels whose reads have arrived.
    void FinishReadBacks();
    // No read will arrive: waiting for one would wait for ever.
    void DropReadBacks();
    void WaitForPreviousFrame();
    // From the cover on, when one hides what lies under it.
    void PaintOverlays(const std::vector<engine::UiCanvasLayout>& canvases, glm::ivec2 size,
                       const std::optional<UiCover>& cover = std::nullopt);

    std::unique_ptr<GlContext> context_;
    std::unique_ptr<DrawResources> resources_;
    std::unordered_map<const engine::RenderTexture*, std::unique_ptr<Target>> targets_;
    std::unique_ptr<GlRenderTarget> screen_;
    // This frame's cameras that see exactly what the screen camera sees.
    std::vector<engine::Camera*> screenTwins_;
    engine::Texture screenFrame_;
    bool screenDrawn_ = false;
    bool screenStale_ = false;
    bool contextLost_ = false;
    bool skipCoveredUi_ = true;
    // The fence of the previous frame: at most one frame is in flight, so the driver's queue
    // cannot grow without bound when nothing reads pixels back.
    void* previousFrame_ = nullptr;
};

}  // namespace kestro::backends::render
