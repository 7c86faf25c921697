/*
 * Passes log lines to the registered sinks, on one chosen thread when one is set. A line written
 * on that thread first flushes what other threads left waiting and then goes out itself; a line
 * from elsewhere joins a bounded queue. Two locks split the work: one serialises delivery and the
 * sink list, the other guards just the queue, so threads that queue lines do not wait for slow
 * sinks. LogCapture is itself a sink that stores what it receives.
 */
#include "kestro/platform/engine/log.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace kestro::engine {
namespace {

struct SinkEntry {
    int token;
    LogSink sink;
};

struct TheLog {
    // Held while the sinks are called, so a line reaches them whole and after the line before;
    // recursive because a sink may log.
    std::recursive_mutex delivering;
    std::vector<SinkEntry> sinks;  // under delivering
    int lastToken = 0;             // under delivering
    // The default id stands for no chosen thread; every thread then delivers its own lines
    // directly.
    std::atomic<std::thread::id> deliveryThread{};

    std::mutex waitingLock;
    std::deque<LogLine> waiting;  // written on other threads, for the delivery thread
    std::size_t dropped = 0;
};

TheLog& Shared() {
    static TheLog log;
    return log;
}

bool OnDeliveryThread() {
    const std::thread::id thread = Shared().deliveryThread.load();
    return thread == std::thread::id{} || thread == std::this_thread::get_id();
}

void Deliver(const LogLine& line) {
    auto& log = Shared();
    std::lock_guard lock(log.delivering);
    // The copy also means a sink removed by another sink during this line still receives it.
    const auto sinks = log.sinks;  // a sink may add or remove sinks
    for (const auto& entry : sinks) entry.sink(line);
}

void Emit(LogLevel level, std::string_view text) {
    LogLine line{level, std::string(text)};
    if (!OnDeliveryThread()) {
        auto& log = Shared();
        std::lock_guard lock(log.waitingLock);
        // With 1024 lines waiting, the next one pushes out the oldest: the size stays 1024 and
        // dropped goes up by one.
        if (log.waiting.size() == kMaxWaitingLogLines) {
            log.waiting.pop_front();
            ++log.dropped;
        }
        log.waiting.push_back(std::move(line));
        return;
    }
    DeliverWaitingLogLines();
    Deliver(line);
}

}  // namespace

void Log(std::string_view text) { Emit(LogLevel::Info, text); }
void LogWarning(std::string_view text) { Emit(LogLevel::Warning, text); }
void LogError(std::string_view text) { Emit(LogLevel::Error, text); }

void SetLogDeliveryThread(std::thread::id thread) { Shared().deliveryThread = thread; }

void DeliverWaitingLogLines() {
    if (!OnDeliveryThread()) return;
    auto& log = Shared();
    std::deque<LogLine> lines;
    std::size_t dropped = 0;
    {
        // The queue is swapped out so that this lock is free again before any sink runs. A sink
        // that logs comes back into this function, and would deadlock on the lock if it were still
        // held.
        std::lock_guard lock(log.waitingLock);
        lines.swap(log.waiting);
        dropped = std::exchange(log.dropped, 0);
    }
    // The warning goes first, since the lost lines were older than those that remain.
    if (dropped > 0)
        Deliver({LogLevel::Warning, std::to_string(dropped) +
                                        " log lines written on other threads were dropped: more than " +
                                        std::to_string(kMaxWaitingLogLines) + " waited for the main thread"});
    for (const auto& line : lines) Deliver(line);
}

int AddLogSink(LogSink sink) {
    auto& log = Shared();
    std::lock_guard lock(log.delivering);
    // Tokens count up from 1 and are not reused, so an old token cannot remove a newer sink.
    const int token = ++log.lastToken;
    log.sinks.push_back({token, std::move(sink)});
    return token;
}

void RemoveLogSink(int token) {
    auto& log = Shared();
    // Waits for a line being delivered on another thread, so once this returns there, that thread
    // no longer calls the sink.
    std::lock_guard lock(log.delivering);
    std::erase_if(log.sinks, [token](const SinkEntry& e) { return e.token == token; });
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
    // The sink holds this object's address, which is why a capture cannot be copied.
    token_ = AddLogSink([this](const LogLine& line) { lines_.push_back(line); });
}

// Runs before the members are destroyed, so the sink is gone before lines_ is.
LogCapture::~LogCapture() { RemoveLogSink(token_); }

std::vector<std::string> LogCapture::Texts() const {
    std::vector<std::string> out;
    out.reserve(Lines().size());
    for (const auto& line : Lines()) out.push_back(line.text);
    return out;
}

bool LogCapture::Contains(std::string_view text) const { return IndexOf(text) >= 0; }

int LogCapture::Count(std::string_view text) const {
    const auto& lines = Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [text](const LogLine& line) { return line.text == text; }));
}

// A negative from counts as 0, and one past the end finds nothing. With lines a, b, a, looking for
// a from 1 gives 2.
int LogCapture::IndexOf(std::string_view text, int from) const {
    const auto& lines = Lines();
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[i].text == text) return i;
    return -1;
}

bool LogCapture::ContainsPrefix(std::string_view prefix) const {
    const auto& lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [prefix](const LogLine& line) { return line.text.starts_with(prefix); });
}

}  // namespace kestro::engine
