/*
 * Keeps a bounded backlog of numbered messages that readers wait on, each passing the last number
 * it has seen, and formats them as server-sent events.
 */
#include "host/preview_events.h"

namespace kestro::host {

EventStream::EventStream(std::size_t keep) : keep_(keep) {}

void EventStream::Publish(const std::string& kind, std::string data) {
    {
        std::lock_guard lock(mutex_);
        // Numbering continues across the clear, so a reader that has seen 41 receives this message
        // as 42.
        if (kind == "launch") kept_.clear();
        kept_.push_back({++last_, kind, std::move(data)});
        if (kept_.size() > keep_) kept_.pop_front();
    }
    changed_.notify_all();
}

std::vector<StreamMessage> EventStream::WaitAfter(long after, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The condition guards against spurious wakeups; on timeout the result is simply empty, as it
    // is once closed.
    changed_.wait_for(lock, timeout, [&] { return last_ > after || closed_; });
    std::vector<StreamMessage> out;
    if (closed_) return out;
    for (const auto& message : kept_)
        if (message.number > after) out.push_back(message);
    return out;
}

void EventStream::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool EventStream::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::string FormatServerSentEvent(const StreamMessage& message) {
    return "id: " + std::to_string(message.number) + "\nevent: " + message.kind + "\ndata: " + message.data + "\n\n";
}

}  // namespace kestro::host
