#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kestro/platform/engine/texture.h"

namespace kestro::host {

// A drawn frame as the page receives it.
struct JpegFrame {
    long number = 0;  // 0: none yet
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
};

// Encodes drawn frames as JPEG on a worker thread of its own and hands the newest to every
// viewer. The frame loop only copies pixels; a frame the worker has not taken yet is replaced by
// the next, so a slow encoder drops frames instead of delaying the module.
class FrameStream {
public:
    explicit FrameStream(int quality);
    ~FrameStream();
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    void Offer(const engine::Texture& frame);
    // The newest frame once it is newer than `after`, or after the timeout whatever is newest.
    JpegFrame WaitNewer(long after, std::chrono::milliseconds timeout);
    JpegFrame Latest();
    // Frames offered and frames encoded so far.
    long offered();
    long encoded();
    // Wakes every waiter and stops the worker; no frame is encoded after it.
    void Close();

private:
    void Work();

    const int quality_;
    std::mutex mutex_;
    std::condition_variable pending_;
    std::condition_variable published_;
    engine::Texture waiting_;
    bool hasWaiting_ = false;
    bool closed_ = false;
    long offered_ = 0;
    JpegFrame latest_;
    std::thread worker_;
};

}  // namespace kestro::host
