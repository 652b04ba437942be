/*
 * Passes each emitted event synchronously to the listeners, in the order they subscribed.
 */
#include "platform/engine/event_bus.h"

#include <algorithm>

namespace vesk {

int EventBus::Subscribe(Listener fn) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(fn)});
    return id;
}

void EventBus::Unsubscribe(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void EventBus::Emit(std::string_view kind, std::string_view text) {
    // A listener may subscribe or unsubscribe while this loop runs.
    auto snapshot = listeners_;
    for (auto& e : snapshot) e.fn(kind, text);
}

}  // namespace vesk
