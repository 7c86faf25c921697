#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "host/event_log.h"
#include "kestro/platform/engine/rendering.h"

namespace kestro::host {

// How long one frame took on the wall clock: the scripted actions applied before it (their
// presses run the module's button handlers), all of Tick, and the drawing inside Tick.
struct FrameTime {
    double t = 0.0;  // the frame's virtual time
    long frame = 0;
    double actionsMs = 0.0;
    double tickMs = 0.0;
    double renderMs = 0.0;
    double observerMs = 0.0;  // the host's own watching after the frame, not the module's
    // The event-log entries made from the frame's actions to the end of its observation.
    std::size_t firstEvent = 0;
    std::size_t endEvent = 0;

    double moduleMs() const { return actionsMs + tickMs - renderMs; }
    double totalMs() const { return actionsMs + tickMs; }
};

// Median, 99th percentile (nearest rank) and worst of one figure over a run's frames.
struct FrameFigures {
    double median = 0.0;
    double p99 = 0.0;
    double worst = 0.0;
    std::size_t worstFrame = 0;  // index into the frames
};

FrameFigures Figures(const std::vector<FrameTime>& frames, double (*figure)(const FrameTime&));
inline double ModuleMs(const FrameTime& f) { return f.moduleMs(); }
inline double RenderMs(const FrameTime& f) { return f.renderMs; }
inline double ObserverMs(const FrameTime& f) { return f.observerMs; }

// What the event log says happened in the frame: scripted actions, request completions,
// screen changes, scene loads, saves and shares; "nothing scripted or observed" otherwise.
std::string DescribeFrame(const FrameTime& frame, const EventLog& events);

// The per-frame figures for module logic, for drawing and for the host's observer, each with its
// worst frame's time and what happened in it.
void PrintFrameTiming(std::ostream& out, const std::vector<FrameTime>& frames, const EventLog& events);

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

}  // namespace kestro::host
