#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kestro/platform/engine/main_thread.h"
#include "kestro/platform/engine/object.h"

namespace kestro::engine {

// Multicast callback list: handlers run in the order added, one added twice runs twice,
// raising an empty list does nothing. Removal is by the token that adding returned.
// Handlers added with AddEarly run before every handler added with Add, whichever was added
// first, so that an ordering between subscribers does not hang on the order in which their
// components happened to become active.
// A handler added with an owner never runs once the owner is destroyed, and is dropped then.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler handler) { return Insert(false, {}, false, std::move(handler)); }
    Token Add(const Object& owner, Handler handler) {
        return Insert(false, owner.LifeToken(), true, std::move(handler));
    }
    Token AddEarly(Handler handler) { return Insert(true, {}, false, std::move(handler)); }
    Token AddEarly(const Object& owner, Handler handler) {
        return Insert(true, owner.LifeToken(), true, std::move(handler));
    }

    bool Remove(Token token) {
        DropOrphans();
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.token == token; });
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }

    // Handlers added or removed while raising take effect from the next raise; one whose owner
    // is destroyed while raising is skipped at once.
    void Invoke(Args... args) {
        if (!OnMainThread("Event.Invoke")) return;
        DropOrphans();
        const auto snapshot = entries_;
        for (const auto& entry : snapshot)
            if (entry.Live()) entry.handler(args...);
    }

    bool HasHandlers() const { return Count() > 0; }
    std::size_t Count() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.Live(); }));
    }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        Token token;
        bool early;
        std::weak_ptr<int> owner;
        bool owned;
        Handler handler;

        bool Live() const { return !owned || !owner.expired(); }
    };

    Token Insert(bool early, std::weak_ptr<int> owner, bool owned, Handler handler) {
        DropOrphans();
        const Token token = ++lastToken_;
        auto at = entries_.end();
        if (early) at = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.early; });
        entries_.insert(at, {token, early, std::move(owner), owned, std::move(handler)});
        return token;
    }

    void DropOrphans() {
        std::erase_if(entries_, [](const Entry& e) { return !e.Live(); });
    }

    std::vector<Entry> entries_;
    Token lastToken_ = 0;
};

}  // namespace kestro::engine
