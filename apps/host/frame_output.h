#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "host/account.h"
#include "kestro/platform/engine/engine.h"

namespace kestro::backends::render {
class GlFrameRenderer;
}  // namespace kestro::backends::render

namespace kestro::backends::window {
class SdlWindow;
}  // namespace kestro::backends::window

namespace kestro::host {

// What a run shows: the frames written at the scenario's shot times and the live window.
class FrameOutput {
public:
    // Over the platform's OpenGL renderer (null when nothing is drawn: no shots, no window
    // picture). showHotspots outlines every hotspot's square on the dome in the window and the
    // shots.
    FrameOutput(backends::render::GlFrameRenderer* gl, bool window, bool showHotspots, int width, int height,
                Account& account);
    ~FrameOutput();

    // What the window's user did before the coming frame.
    struct WindowActions {
        bool closed = false;
        std::optional<glm::vec2> touched;  // a touch that began at this point
    };
    // Hands the window's input to the engine for the coming frame.
    WindowActions BeforeFrame(engine::Engine& engine, double dt);
    // Presents the frame and writes a shot when one falls due (encoded off the main thread).
    void AfterFrame(engine::Engine& engine, const std::vector<double>& shots, const std::filesystem::path& framesDir);
    // The last drawn screen frame; null when nothing is drawn.
    const engine::Texture* screenFrame();
    // Waits for the shots still being written; returns every file written. Each shot that could
    // not be written is added to failures.
    std::vector<std::filesystem::path> Finish(std::vector<std::string>* failures = nullptr);

private:
    backends::render::GlFrameRenderer* gl_;
    std::unique_ptr<backends::window::SdlWindow> window_;
    std::size_t nextShot_ = 0;
    std::vector<std::thread> writers_;
    std::vector<std::filesystem::path> written_;
    std::mutex failuresLock_;
    std::vector<std::filesystem::path> failedFiles_;
    std::vector<std::string> failures_;
    bool mouseWasDown_ = false;
    bool showHotspots_;
    int width_;
    int height_;
};

}  // namespace kestro::host
