#include "kestro/platform/engine/log.h"

#include <algorithm>

namespace kestro::engine {
namespace {

struct SinkEntry {
    int token;
    LogSink sink;
};

std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}

int& LastToken() {
    static int token = 0;
    return token;
}

void Emit(LogLevel level, std::string_view text) {
    const LogLine line{level, std::string(text)};
    const auto sinks = Sinks();
    for (const auto& entry : sinks) entry.sink(line);
}

}  // namespace

void Log(std::string_view text) { Emit(LogLevel::Info, text); }
void LogWarning(std::string_view text) { Emit(LogLevel::Warning, text); }
void LogError(std::string_view text) { Emit(LogLevel::Error, text); }

int AddLogSink(LogSink sink) {
    const int token = ++LastToken();
    Sinks().push_back({token, std::move(sink)});
    return token;
}

void RemoveLogSink(int token) {
    auto& sinks = Sinks();
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [token](const SinkEntry& e) { return e.token == token; }),
                sinks.end());
}

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "log";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}

LogCapture::LogCapture() {
    token_ = AddLogSink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { RemoveLogSink(token_); }

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& line : lines_) out.push_back(line.text);
    return out;
}

bool LogCapture::Contains(std::string_view text) const { return IndexOf(text) >= 0; }

int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [text](const LogLine& line) { return line.text == text; }));
}

int LogCapture::IndexOf(std::string_view text, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(lines_.size()); ++i)
        if (lines_[i].text == text) return i;
    return -1;
}

bool LogCapture::ContainsPrefix(std::string_view prefix) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [prefix](const LogLine& line) { return line.text.starts_with(prefix); });
}

}  // namespace kestro::engine
