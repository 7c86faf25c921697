#pragma once

#include <chrono>

namespace kestro::engine {

// The device's wall clock (time stamps, file names). Frame logic uses the engine's virtual
// time instead; tests put a fixed clock here.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point now) : now_(now) {}
    std::chrono::system_clock::time_point Now() const override { return now_; }
    void Set(std::chrono::system_clock::time_point now) { now_ = now; }

private:
    std::chrono::system_clock::time_point now_;
};

}  // namespace kestro::engine
