#pragma once
// A class-wide multicast event: one list of handlers shared by every
// instance of the class that declares it as a static member. A handler is
// added with its owner's lifetime token and removed by the id Add gave it;
// a handler whose owner is gone never runs again and no longer counts, so
// "raise only when someone listens" sees live handlers only.
//
// Raising is synchronous and may nest: a handler may raise the event again
// or add and remove handlers. A handler added during a raise first hears the
// next one; a handler removed during a raise is not called by it any more.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/event.h"

namespace vesk {

template <typename... Args>
class ClassEvent {
public:
    using Handler = std::function<void(Args...)>;
    using HandlerId = std::uint64_t;

    HandlerId Add(LifetimeToken owner, Handler fn) { return Insert(std::move(fn), std::move(owner), true); }
    HandlerId Add(Handler fn) { return Insert(std::move(fn), {}, false); }

    // False when no handler has that id (already removed, or never added).
    bool Remove(HandlerId id) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
        if (it == entries_.end()) return false;
        (*it)->removed = true;
        entries_.erase(it);
        return true;
    }

    std::size_t HandlerCount() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->Live(); }));
    }
    bool HasHandlers() const {
        return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->Live(); });
    }

    void Invoke(Args... args) {
        const auto snapshot = entries_;
        for (const auto& e : snapshot)
            if (e->Live()) e->fn(args...);
        std::erase_if(entries_, [](const auto& e) { return !e->Live(); });
    }

private:
    struct Entry {
        HandlerId id = 0;
        Handler fn;
        LifetimeToken owner;
        bool owned = false;
        bool removed = false;
        bool Live() const { return !removed && !(owned && owner.expired()); }
    };

    HandlerId Insert(Handler fn, LifetimeToken owner, bool owned) {
        auto e = std::make_shared<Entry>();
        e->id = ++lastId_;
        e->fn = std::move(fn);
        e->owner = std::move(owner);
        e->owned = owned;
        entries_.push_back(std::move(e));
        return lastId_;
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    HandlerId lastId_ = 0;
};

}  // namespace vesk
