#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kestro::engine {

// Multicast callback list: handlers run in the order added, one added twice runs twice,
// raising an empty list does nothing. Removal is by the token that adding returned.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler handler) {
        const Token token = ++lastToken_;
        entries_.push_back({token, std::move(handler)});
        return token;
    }

    bool Remove(Token token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->token == token) {
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Handlers added or removed while raising take effect from the next raise.
    void Invoke(Args... args) const {
        const auto snapshot = entries_;
        for (const auto& entry : snapshot) entry.handler(args...);
    }

    bool HasHandlers() const { return !entries_.empty(); }
    std::size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    std::vector<Entry> entries_;
    Token lastToken_ = 0;
};

// Removes its handler from the event when it goes out of scope.
template <class... Args>
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Event<Args...>& event, typename Event<Args...>::Handler handler)
        : event_(&event), token_(event.Add(std::move(handler))) {}
    ScopedConnection(ScopedConnection&& other) noexcept
        : event_(std::exchange(other.event_, nullptr)), token_(other.token_) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            Release();
            event_ = std::exchange(other.event_, nullptr);
            token_ = other.token_;
        }
        return *this;
    }
    ~ScopedConnection() { Release(); }

    void Release() {
        if (event_) event_->Remove(token_);
        event_ = nullptr;
    }

private:
    Event<Args...>* event_ = nullptr;
    typename Event<Args...>::Token token_ = 0;
};

}  // namespace kestro::engine
