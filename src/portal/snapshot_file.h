#pragma once

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "platform/graphics/texture.h"

namespace Portal {

// Writes snapshots as PNG files on a worker thread, so that a capture does not stall the
// frame loop. One write runs at a time; a new one first waits for the one before.
class SnapshotFile {
public:
    SnapshotFile() = default;
    SnapshotFile(const SnapshotFile&) = delete;
    SnapshotFile& operator=(const SnapshotFile&) = delete;
    ~SnapshotFile();

    void Write(std::filesystem::path path, std::shared_ptr<const engine::Texture> picture);
    // Blocks until the last write has ended; a failure is logged here, on the caller's thread.
    void Wait();
    // Logs the outcome of a write that has ended, without blocking.
    void Poll();

private:
    void Collect();
    std::future<std::string> pending_;  // the error text; empty on success
};

}  // namespace Portal
