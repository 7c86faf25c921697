#pragma once

#include <filesystem>
#include <memory>

#include "kestro/platform/engine/background_jobs.h"
#include "kestro/platform/engine/texture.h"

namespace kestro::Portal {

// Writes snapshots as PNG files on a worker thread, so that a capture does not stall the
// frame loop. Writes run one after another in the order asked; a failure is logged on the
// main thread when polled.
class SnapshotFile {
public:
    void Write(std::filesystem::path path, std::shared_ptr<const engine::Texture> picture);
    // Logs the outcome of the writes that have ended, without blocking.
    void Poll() { jobs_.Poll(); }
    // A write has been asked for whose outcome has not been polled yet.
    bool Writing() const { return jobs_.Pending() > 0; }

private:
    engine::BackgroundJobs jobs_;
};

}  // namespace kestro::Portal
