#include "shell/phone_haptic.h"

#include "platform/engine/engine.h"
#include "platform/services/services.h"

namespace vesk {

void PhoneHaptic::Vibrate(Engine& engine, std::int64_t milliseconds) {
    // The vibrator service is looked up on the app's platform each time;
    // platforms without one simply offer none.
    if (auto* vibrator = engine.services().Get<IVibrator>()) vibrator->Vibrate(milliseconds);
}

}  // namespace vesk
