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

// Both distances are ignored, as the place never moves. Only a successful start renews the
// timestamp.
void FixedLocationService::Start(float, float) {
    if (!enabledByUser_) {
        status_ = LocationServiceStatus::Failed;
        return;
    }
    status_ = LocationServiceStatus::Running;
    where_.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {
// What an app on a device without the services reads: location switched off,
// never a fix, heading 0. Each app has its own.
struct MissingLocationServices {
    FixedLocationService location{LocationInfo{}, false};
    FixedCompass compass{0};
};
// Made at the first request and kept by the engine, so later calls return the same objects.
// Installed services are looked up before it, so one added later takes over.
MissingLocationServices& Missing(Engine& engine) {
    if (auto* m = engine.services().Get<MissingLocationServices>()) return *m;
    return engine.services().Set(std::make_unique<MissingLocationServices>());
}
}  // namespace

ILocationService& Location(Engine& engine) {
    if (auto* s = engine.services().Get<ILocationService>()) return *s;
    return Missing(engine).location;
}

ICompass& Compass(Engine& engine) {
    if (auto* s = engine.services().Get<ICompass>()) return *s;
    return Missing(engine).compass;
}

}  // namespace vesk
