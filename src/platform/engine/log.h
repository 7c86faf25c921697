#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestro::engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

using LogSink = std::function<void(const LogLine&)>;

// The debug log, safe to write from any thread. Lines go to every sink in the order the sinks
// were added, one line at a time. While an engine runs, sinks are called on its main thread only:
// a line written on another thread waits until the main thread writes a line of its own, steps a
// frame or calls DeliverWaitingLogLines (at most kMaxWaitingLogLines wait; past that the oldest
// are dropped and a warning says how many).
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

int AddLogSink(LogSink sink);
void RemoveLogSink(int token);

inline constexpr std::size_t kMaxWaitingLogLines = 1024;
// The thread the sinks are called on; none (any thread) while no engine runs. Set by the engine.
void SetLogDeliveryThread(std::thread::id thread);
// On the delivery thread: hands the lines other threads wrote to the sinks. Elsewhere, nothing.
void DeliverWaitingLogLines();

const char* LogLevelName(LogLevel level);

// Collects every line logged while it lives; tests compare the system's texts exactly.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const {
        DeliverWaitingLogLines();
        return lines_;
    }
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    // Index of the first line equal to text at or after `from`, or -1.
    int IndexOf(std::string_view text, int from = 0) const;
    bool ContainsPrefix(std::string_view prefix) const;
    void Clear() {
        DeliverWaitingLogLines();
        lines_.clear();
    }

private:
    std::vector<LogLine> lines_;
    int token_;
};

}  // namespace kestro::engine
