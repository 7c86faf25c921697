#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kestro {

// A callback list like engine::Event<> with one extra guarantee: handlers added with AddEarly
// run before every handler added with Add, whichever was added first. Within each group they
// run in the order added; one added twice runs twice; raising an empty list does nothing.
// It exists so that an ordering between subscribers does not hang on the order in which
// their components happened to become active.
class PhasedEvent {
public:
    using Handler = std::function<void()>;
    using Token = std::uint64_t;

    Token Add(Handler handler) {
        const Token token = ++lastToken_;
        entries_.push_back({token, false, std::move(handler)});
        return token;
    }

    Token AddEarly(Handler handler) {
        const Token token = ++lastToken_;
        auto it = entries_.begin();
        while (it != entries_.end() && it->early) ++it;
        entries_.insert(it, {token, true, std::move(handler)});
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
    void Invoke() const {
        const auto snapshot = entries_;
        for (const auto& entry : snapshot) entry.handler();
    }

    bool HasHandlers() const { return !entries_.empty(); }
    std::size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        Token token;
        bool early;
        Handler handler;
    };
    std::vector<Entry> entries_;
    Token lastToken_ = 0;
};

}  // namespace kestro
