#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kestro::host {

// One message of the page's event stream: a kind ("event", "launch", "report", "controls") and
// one line of JSON.
struct StreamMessage {
    long number = 0;
    std::string kind;
    std::string data;
};

// Messages for every viewer of the page, kept so that a viewer who joins late or reconnects
// gets what it missed of the current launch. A "launch" message starts the record afresh.
class EventStream {
public:
    explicit EventStream(std::size_t keep);

    void Publish(const std::string& kind, std::string data);
    // The messages after `after`, waiting up to the timeout for one; none once closed.
    std::vector<StreamMessage> WaitAfter(long after, std::chrono::milliseconds timeout);
    void Close();
    bool closed();

private:
    const std::size_t keep_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<StreamMessage> kept_;
    long last_ = 0;
    bool closed_ = false;
};

// The message as server-sent events carry it.
std::string FormatServerSentEvent(const StreamMessage& message);

}  // namespace kestro::host
