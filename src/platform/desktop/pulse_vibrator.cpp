/*
 * Stores a pulse's start and length, from which Strength works out the fade whenever it is asked.
 */
#include "platform/desktop/pulse_vibrator.h"

#include <algorithm>
#include <string>

#include "platform/engine/event_bus.h"

namespace vesk {

void PulseVibrator::Vibrate(std::int64_t milliseconds) {
    events_.Emit("vibrate", std::to_string(milliseconds));
    if (milliseconds <= 0) return;
    start_ = std::chrono::steady_clock::now();
    // Long enough to be seen, however short the buzz.
    seconds_ = std::clamp(static_cast<double>(milliseconds) / 1000.0, 0.18, 2.0);
}

float PulseVibrator::Strength() const {
    if (seconds_ <= 0) return 0;
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (t >= seconds_) return 0;
    // Falls in a straight line: 0.125 s into a 0.5 s pulse gives 0.75.
    return static_cast<float>(1 - t / seconds_);
}

}  // namespace vesk
