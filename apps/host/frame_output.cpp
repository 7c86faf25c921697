/*
 * Connects the frame loop to a window and to image files. BeforeFrame passes window input to the
 * engine, and AfterFrame presents the drawn frame and starts a writer thread for a due shot.
 * Finish joins those threads and sorts out which files were written; the destructor calls it too,
 * since the writers use this object.
 */
#include "host/frame_output.h"

#include <algorithm>
#include <cstdio>

#include "host/hotspot_overlay.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"
#include "kestro/backends/render/gl_frame_renderer.h"
#include "kestro/backends/window/sdl_window.h"
#include "kestro/backends/window/window_input.h"

namespace kestro::host {

FrameOutput::FrameOutput(backends::render::GlFrameRenderer* gl, bool window, bool showHotspots, int width, int height,
                         Account& account)
    : gl_(gl), showHotspots_(showHotspots), width_(width), height_(height) {
    if (window) {
        std::string error;
        window_ = backends::window::SdlWindow::Open("Kestro", width, height, &error);
        // Without a window the run goes on: window_ stays null and the later calls check for it.
        if (!window_) account.Note("no window: " + error);
    }
}

FrameOutput::~FrameOutput() { Finish(); }

FrameOutput::WindowActions FrameOutput::BeforeFrame(engine::Engine& engine, double dt) {
    WindowActions actions;
    if (!window_) return actions;
    backends::window::WindowInput input = window_->Poll(width_, height_);
    actions.closed = input.quit;
    const bool mouseDown = input.pointerDown;
    // Only the change from up to down counts as a touch, so a held button is reported once.
    if (mouseDown && !mouseWasDown_) actions.touched = input.pointer;
    // While the mouse stays up, a scripted touch keeps the pointer.
    if (!mouseDown && !mouseWasDown_) {
        input.pointerDown = engine.input().PrimaryPointerDown();
        input.pointer = engine.input().PrimaryPointerPosition();
    }
    mouseWasDown_ = mouseDown;
    backends::window::ApplyWindowInput(engine, input, dt);
    return actions;
}

void FrameOutput::AfterFrame(engine::Engine& engine, const std::vector<double>& shots,
                             const std::filesystem::path& framesDir) {
    // nextShot_ only moves forward, so the times must ascend. The small margin lets a time summed
    // from frame steps reach its shot despite rounding.
    const bool shotDue = nextShot_ < shots.size() && engine.time() + 1e-9 >= shots[nextShot_];
    if (!gl_ || (!shotDue && !window_)) {
        // With no renderer, a due shot is passed over so that the next one can fall due.
        if (shotDue) ++nextShot_;
        return;
    }
    const engine::Texture* frame = gl_->screenFrame();
    if (!frame) return;
    std::optional<engine::Texture> marked;
    if (showHotspots_ && engine.activeScene()) {
        // The squares are drawn on a copy, which leaves the renderer's own frame unmarked.
        marked = *frame;
        DrawHotspotSquares(*engine.activeScene(), *marked);
        frame = &*marked;
    }
    if (window_) window_->Present(*frame);
    if (!shotDue) return;
    char name[32];
    // A shot at 3.5 becomes "shot_0003.50.png"; the zero padding makes names sort by time. One
    // shot is taken per call, so a second one due waits for the next frame.
    std::snprintf(name, sizeof name, "shot_%07.2f.png", shots[nextShot_++]);
    const auto file = framesDir / name;
    written_.push_back(file);
    // The writer owns a copy of the pixels, so the next frame can be drawn while this one is
    // encoded.
    writers_.emplace_back([this, copy = *frame, file] {
        std::string error;
        if (backends::graphics::SaveImageFile(file, copy, &error)) return;
        const std::lock_guard lock(failuresLock_);
        failedFiles_.push_back(file);
        failures_.push_back("cannot write the shot " + file.string() + ": " + error);
    });
}

const engine::Texture* FrameOutput::screenFrame() { return gl_ ? gl_->screenFrame() : nullptr; }

std::vector<std::filesystem::path> FrameOutput::Finish(std::vector<std::string>* failures) {
    // After the joins no writer is left, so the lists below are read without the lock.
    for (auto& writer : writers_) writer.join();
    // Clearing makes a second Finish harmless, as a thread can be joined only once.
    writers_.clear();
    // Files were listed before their writers ran, so the failed ones are taken out here.
    std::erase_if(written_, [&](const auto& file) { return std::ranges::count(failedFiles_, file) > 0; });
    failedFiles_.clear();
    if (failures) failures->insert(failures->end(), failures_.begin(), failures_.end());
    failures_.clear();
    return written_;
}

}  // namespace kestro::host
