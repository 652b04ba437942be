#pragma once
// Short vibrations for button presses, through the platform's vibrator.
#include <cstdint>

namespace vesk {

class Engine;

class PhoneHaptic {
public:
    // Starts a vibration of that length and returns at once. Does nothing on
    // a device without a vibrator.
    static void Vibrate(Engine& engine, std::int64_t milliseconds);
};

}  // namespace vesk
