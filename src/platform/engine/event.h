#pragma once
// A list of listeners, like a button's onClick. A listener may name an owner
// (a component's lifetime token): once the owner is gone it never runs again.
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

using LifetimeToken = std::weak_ptr<void>;

template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener fn) { listeners_.push_back({std::move(fn), {}, false}); }
    void AddListener(LifetimeToken owner, Listener fn) {
        listeners_.push_back({std::move(fn), std::move(owner), true});
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) {
        // Copy: a listener may add listeners or destroy the event's owner.
        auto snapshot = listeners_;
        for (auto& l : snapshot) {
            if (l.owned && l.owner.expired()) continue;
            l.fn(args...);
        }
        std::erase_if(listeners_, [](const Entry& e) { return e.owned && e.owner.expired(); });
    }

private:
    struct Entry {
        Listener fn;
        LifetimeToken owner;
        bool owned;
    };
    std::vector<Entry> listeners_;
};

}  // namespace vesk
