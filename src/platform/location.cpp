#include "platform/location.h"

#include <chrono>

#include "platform/deployment_config.h"
#include "platform/engine.h"
#include "platform/text_format.h"

namespace vesk {
namespace {
// A value that is absent or does not parse as a number gives the fallback.
double Number(const std::string& key, double fallback) {
    auto v = ParseGeneralNumber(DeploymentValue(key, ""));
    return v ? *v : fallback;
}
}  // namespace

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
    // Reached only by a value outside the enumerators.
    return "Stopped";
}

// Both arguments are ignored. Starting goes straight to Running, or to Failed when the user has
// switched location off, and only the timestamp (seconds since the Unix epoch) is refreshed.
void FixedLocationService::Start(float, float) {
    if (!enabledByUser_) {
        status_ = LocationServiceStatus::Failed;
        return;
    }
    status_ = LocationServiceStatus::Running;
    where_.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

LocationInfo FixedLocationFromDeployment() {
    LocationInfo where;
    where.latitude = static_cast<float>(Number("fixed_latitude", 44.39123));
    where.longitude = static_cast<float>(Number("fixed_longitude", 8.980497));
    where.altitude = Number("fixed_altitude", 12);
    where.horizontalAccuracy = 5;
    where.verticalAccuracy = 8;
    // The two accuracies are constants; only the coordinates and the altitude can be configured.
    return where;
}

float FixedHeadingFromDeployment() {
    return static_cast<float>(Number("fixed_heading", 0));
}

ILocationService& Location() {
    if (Engine* e = Engine::Current())
        if (auto* s = e->services().Get<ILocationService>()) return *s;
    // A device without a location service: switched off, never a fix.
    static FixedLocationService none(LocationInfo{}, false);
    // The engine is asked again at each call, so a service registered later takes over from this
    // one.
    return none;
}

ICompass& Compass() {
    if (Engine* e = Engine::Current())
        if (auto* s = e->services().Get<ICompass>()) return *s;
    static FixedCompass none(0);
    return none;
}

}  // namespace vesk
