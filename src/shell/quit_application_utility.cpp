/*
 * Moves the Android task to the back, even from a non-root activity; without one, does nothing.
 */
#include "shell/quit_application_utility.h"

#include "platform/engine/engine.h"
#include "platform/services/services.h"

namespace vesk {

void QuitApplicationUtility::MoveAndroidApplicationToBack(Engine& engine) {
    if (auto* activity = engine.services().Get<IActivity>()) (void)activity->moveTaskToBack(true);
}

}  // namespace vesk
