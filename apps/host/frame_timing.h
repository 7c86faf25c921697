#pragma once

#include <chrono>
#include <vector>

#include "platform/engine/rendering.h"

namespace host {

// How long one frame took on the wall clock: all of Tick, and the rendering step inside it.
struct FrameTime {
    double t = 0.0;  // the frame's virtual time
    double tickMs = 0.0;
    double renderMs = 0.0;
};

// Wraps the frame renderer to time its step, so a run can tell the module's own work per
// frame (Tick less rendering) from the drawing.
class TimedRenderer : public engine::FrameRenderer {
public:
    explicit TimedRenderer(engine::FrameRenderer& inner) : inner_(inner) {}
    void Render(engine::Engine& engine) override {
        const auto start = std::chrono::steady_clock::now();
        inner_.Render(engine);
        lastMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    double TakeLastMs() {
        const double ms = lastMs_;
        lastMs_ = 0.0;
        return ms;
    }

private:
    engine::FrameRenderer& inner_;
    double lastMs_ = 0.0;
};

}  // namespace host
