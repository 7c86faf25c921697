#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestro::backends::android {

// Frames paced by the display's choreographer, for a host that asks for it: each vsync hands
// its frame time (nanoseconds, monotonic clock) to the frame callback, then asks for the next.
// Made, started and stopped on one thread that has a looper (the host's UI or render thread).
class FramePacer {
public:
    using Frame = std::function<void(std::int64_t frameTimeNanos)>;
    explicit FramePacer(Frame frame);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // False, with *error set, when the calling thread has no looper.
    bool Start(std::string* error);
    // No frame is handed over after Stop returns; a callback already asked for finds it stopped.
    void Stop();
    bool running() const;

private:
    struct State;
    // The API level 24 callback: its long is 64 bits on arm64, the one processor shipped.
    static void OnFrame(long frameTimeNanos, void* data);
    static void Post(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

}  // namespace kestro::backends::android
