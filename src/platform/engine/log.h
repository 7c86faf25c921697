#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

using LogSink = std::function<void(const LogLine&)>;

// The debug log. Lines go to every sink in the order the sinks were added.
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

int AddLogSink(LogSink sink);
void RemoveLogSink(int token);

const char* LogLevelName(LogLevel level);

// Collects every line logged while it lives; tests compare the system's texts exactly.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    // Index of the first line equal to text at or after `from`, or -1.
    int IndexOf(std::string_view text, int from = 0) const;
    bool ContainsPrefix(std::string_view prefix) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int token_;
};

}  // namespace kestro::engine
