#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "host/event_log.h"
#include "host/frame_output.h"
#include "host/frame_timing.h"
#include "host/live_control.h"
#include "host/scenario.h"
#include "kestro/backends/desktop/desktop_platform.h"

namespace kestro::host {

struct RunOptions {
    std::filesystem::path outDir;       // where events.jsonl, timeline.svg and the files go
    std::filesystem::path dataDir;      // empty: a fresh directory inside outDir
    std::filesystem::path packagedDir;  // the module's packaged files; empty: the installed ones
    bool realtime = false;
    // The content server's port: the cache keys images by address, so a kept data directory
    // only helps when the port stays the same. 0: any free port.
    int port = 0;
    // Draw the scene with OpenGL (snapshots and shots show the portal and dome), or only copy
    // the camera picture, which is much faster.
    backends::desktop::DesktopRendering render = backends::desktop::DesktopRendering::Picture;
    bool window = false;              // show the module live in a window (implies drawing)
    bool showHotspots = false;        // outline every hotspot's square on the dome in drawn frames
    std::ostream* account = nullptr;  // the readable account; null for none
    LiveControl* live = nullptr;      // input and frames of an interactive run; null for none
};

struct RunResult {
    bool ok = false;
    std::string error;
    double endTime = 0.0;
    int port = 0;
    bool quit = false;
    EventLog events;
    std::filesystem::path eventsFile;
    std::filesystem::path timelineFile;
    std::filesystem::path snapshotFile;         // empty when no snapshot was taken
    std::vector<std::filesystem::path> frames;  // the shots written
    std::vector<FrameTime> frameTimes;          // wall-clock cost of every frame and what it held
};

// Plays the host app: serves the scenario's content over HTTPS, writes its launch keys, starts
// the module at its first scene and applies the scenario's events frame by frame.
RunResult RunScenario(const Scenario& scenario, const RunOptions& options);

}  // namespace kestro::host
