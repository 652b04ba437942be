/*
 * Emits the event first, then minimises; without a window only the event goes out, and the result
 * is true either way.
 */
#include "platform/desktop/window_activity.h"

#include <SDL.h>

#include "platform/engine/event_bus.h"

namespace vesk {

bool WindowActivity::moveTaskToBack(bool) {
    events_.Emit("background", "moved to back");
    if (window_) SDL_MinimizeWindow(window_);
    return true;
}

}  // namespace vesk
