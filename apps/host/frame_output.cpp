#include "host/frame_output.h"

#include <cstdio>

#include "platform/graphics/image_codec.h"
#include "platform/render/gl_frame_renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/render/window_input.h"

namespace host {

FrameOutput::FrameOutput(RenderMode mode, bool window, const engine::MediaProbeOptions& media, int width, int height,
                         std::ostream* account)
    : width_(width), height_(height) {
    std::string error;
    if (mode == RenderMode::Gl || window) {
        engine::GlRendererOptions options;
        options.media = media;
        options.waitForVideoFrames = !window;
        gl_ = engine::GlFrameRenderer::Create(options, &error);
        if (!gl_ && account) *account << "no OpenGL here (" << error << "): snapshots show the camera picture only\n";
    }
    if (window) {
        window_ = engine::SdlWindow::Open("Kestro", width, height, &error);
        if (!window_ && account) *account << "no window: " << error << "\n";
    }
}

FrameOutput::~FrameOutput() { Finish(); }

engine::FrameRenderer& FrameOutput::renderer() {
    if (gl_) return *gl_;
    return picture_;
}

bool FrameOutput::BeforeFrame(engine::Engine& engine, double dt) {
    if (!window_) return true;
    const engine::WindowInput input = window_->Poll(width_, height_);
    if (input.quit) return false;
    engine::ApplyWindowInput(engine, input, dt);
    return true;
}

void FrameOutput::AfterFrame(engine::Engine& engine, const std::vector<double>& shots,
                             const std::filesystem::path& framesDir) {
    const bool shotDue = nextShot_ < shots.size() && engine.time() + 1e-9 >= shots[nextShot_];
    if (!gl_ || (!shotDue && !window_)) {
        if (shotDue) ++nextShot_;
        return;
    }
    const engine::Texture* frame = gl_->screenFrame();
    if (!frame) return;
    if (window_) window_->Present(*frame);
    if (!shotDue) return;
    char name[32];
    std::snprintf(name, sizeof name, "shot_%07.2f.png", shots[nextShot_++]);
    const auto file = framesDir / name;
    written_.push_back(file);
    writers_.emplace_back([copy = *frame, file] {
        std::string error;
        engine::SaveImageFile(file, copy, &error);
    });
}

std::vector<std::filesystem::path> FrameOutput::Finish() {
    for (auto& writer : writers_) writer.join();
    writers_.clear();
    return written_;
}

}  // namespace host
