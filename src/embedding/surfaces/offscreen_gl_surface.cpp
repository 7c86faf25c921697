// The desktop library's drawing surface: while the host's surface is attached, frames are drawn
// with OpenGL on an offscreen context at the application's screen size (a desktop JVM has no
// window to draw on); detached, only camera targets get the camera picture.
#include "kestro/backends/desktop/camera_picture_renderer.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/embedding/drawing_surface_choice.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/graphics/image_codec.h"

namespace kestro::embedding {
namespace {

class OffscreenGlSurface : public platform::DrawingSurface, private engine::FrameRenderer {
public:
    explicit OffscreenGlSurface(const backends::media::MediaProbeOptions& media) { options_.media = media; }

    bool Attach(const platform::HostSurface&, int width, int height, std::string* error) override {
        // The context outlives a detach, so a surface that comes back finds every upload kept.
        if (!gl_) gl_ = backends::render::GlFrameRenderer::Create(options_, error);
        attached_ = gl_ != nullptr;
        if (attached_) engine::Log("Drawing offscreen at " + std::to_string(width) + "x" + std::to_string(height));
        return attached_;
    }
    void Resize(int, int) override {}
    void Detach() override { attached_ = false; }
    bool attached() const override { return attached_; }
    engine::FrameRenderer& renderer() override { return *this; }

    const engine::Texture* drawnFrame() { return gl_ && drawn_ ? gl_->screenFrame() : nullptr; }

private:
    void Render(engine::Engine& engine) override {
        if (attached_) gl_->Render(engine);
        else pictures_.Render(engine);
        drawn_ = drawn_ || attached_;
    }

    backends::render::GlRendererOptions options_;
    std::unique_ptr<backends::render::GlFrameRenderer> gl_;
    backends::desktop::CameraPictureRenderer pictures_;
    bool attached_ = false;
    bool drawn_ = false;
};

}  // namespace

std::unique_ptr<platform::DrawingSurface> MakeHostDrawingSurface(const backends::media::MediaProbeOptions& media) {
    return std::make_unique<OffscreenGlSurface>(media);
}

bool SaveDrawnFrame(platform::DrawingSurface& surface, const std::filesystem::path& file, std::string* error) {
    const engine::Texture* frame = static_cast<OffscreenGlSurface&>(surface).drawnFrame();
    if (!frame) {
        if (error) *error = "no frame has been drawn on the surface";
        return false;
    }
    return platform::SaveImageFile(file, *frame, error);
}

}  // namespace kestro::embedding
