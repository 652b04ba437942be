#include "platform/services/location.h"

#include <chrono>

#include "platform/engine/engine.h"

namespace vesk {

const char* ToString(LocationServiceStatus status) {
    switch (status) {
        case LocationServiceStatus::Stopped:
            return "Stopped";
        case LocationServiceStatus::Initializing:
            return "Initializing";
        case LocationServiceStatus::Running:
            return "Running";
        case LocationServiceStatus::Failed:
            return "Failed";
    }
    return "Stopped";
}

void FixedLocationService::Start(float, float) {
    if (!enabledByUser_) {
        status_ = LocationServiceStatus::Failed;
        return;
    }
    status_ = LocationServiceStatus::Running;
    where_.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ILocationService& Location() {
    if (Engine* e = Engine::Current())
        if (auto* s = e->services().Get<ILocationService>()) return *s;
    // A device without a location service: switched off, never a fix.
    static FixedLocationService none(LocationInfo{}, false);
    return none;
}

ICompass& Compass() {
    if (Engine* e = Engine::Current())
        if (auto* s = e->services().Get<ICompass>()) return *s;
    static FixedCompass none(0);
    return none;
}

}  // namespace vesk
