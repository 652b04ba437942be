/*
 * Remembers each link handed on, in order, and reports it.
 */
#include "platform/sim/sim_url_opener.h"

#include "platform/engine/event_bus.h"

namespace vesk {

void SimUrlOpener::OpenValidatedURL(const std::string& url) {
    opened_.push_back(url);
    events_.Emit("open", url);
}

}  // namespace vesk
