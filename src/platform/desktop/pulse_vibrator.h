#pragma once
// The vibrator on the desktop: each vibration is an event line ("vibrate"
// with its length in milliseconds, as on the simulated phone) and a short
// flash of the window's border, which the renderer reads from Strength.
#include <chrono>
#include <cstdint>

#include "platform/services/services.h"

namespace vesk {

class EventBus;

class PulseVibrator : public IVibrator {
public:
    explicit PulseVibrator(EventBus& events) : events_(events) {}
    void Vibrate(std::int64_t milliseconds) override;
    // 0..1: how strongly the border shows now (fades out over the pulse).
    float Strength() const;

private:
    EventBus& events_;
    std::chrono::steady_clock::time_point start_{};
    double seconds_ = 0;
};

}  // namespace vesk
