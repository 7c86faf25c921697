#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/rendering.h"
#include "platform/media/media_probe.h"

namespace engine {
class GlFrameRenderer;
class SdlWindow;
}  // namespace engine

namespace host {

enum class RenderMode {
    Picture,  // the AR camera picture copied into the capture texture; nothing drawn
    Gl,       // the scene drawn with OpenGL (falls back to Picture when there is none)
};

// What a run shows: the frame renderer the engine uses, the frames written at the scenario's
// shot times, and the live window.
class FrameOutput {
public:
    FrameOutput(RenderMode mode, bool window, const engine::MediaProbeOptions& media, int width, int height,
                std::ostream* account);
    ~FrameOutput();

    engine::FrameRenderer& renderer();
    // Window input for the coming frame; false once the window was closed.
    bool BeforeFrame(engine::Engine& engine, double dt);
    // Presents the frame and writes a shot when one falls due (encoded off the main thread).
    void AfterFrame(engine::Engine& engine, const std::vector<double>& shots, const std::filesystem::path& framesDir);
    // Waits for the shots still being written; returns every file written.
    std::vector<std::filesystem::path> Finish();

private:
    std::unique_ptr<engine::GlFrameRenderer> gl_;
    engine::CameraPictureRenderer picture_;
    std::unique_ptr<engine::SdlWindow> window_;
    std::size_t nextShot_ = 0;
    std::vector<std::thread> writers_;
    std::vector<std::filesystem::path> written_;
    int width_;
    int height_;
};

}  // namespace host
