/*
 * Turns the simulated camera's pose into position fixes and a heading. Start only records the
 * request and the time; Tick, run every frame, moves the service from Initializing to Running or
 * Failed and takes the fixes, while the compass computes its heading on each read.
 */
#include "platform/sim/sim_location.h"

#include <algorithm>

#include "platform/sim/sim_ar_world.h"

namespace vesk {

bool SimLocationService::isEnabledByUser() const {
    return !world_.desc().faults.locationDisabled;
}

void SimLocationService::Start(float, float updateDistanceInMeters) {
    updateDistance_ = std::max(0.0f, updateDistanceInMeters);
    if (!isEnabledByUser()) {
        status_ = LocationServiceStatus::Failed;
        return;
    }
    // Starting again while active changes only the update distance; the start-up wait is not begun
    // anew.
    if (status_ == LocationServiceStatus::Running || status_ == LocationServiceStatus::Initializing) return;
    status_ = LocationServiceStatus::Initializing;
    startedAt_ = world_.now();
}

void SimLocationService::Stop() {
    status_ = LocationServiceStatus::Stopped;
}

void SimLocationService::Fix() {
    const Vec3 p = world_.cameraPose().position;
    GeoPoint g = world_.geodesy().ToGeo(p);
    last_.latitude = static_cast<float>(g.latitude);
    last_.longitude = static_cast<float>(g.longitude);
    last_.altitude = g.altitude;
    last_.horizontalAccuracy = world_.desc().locationAccuracy;
    last_.verticalAccuracy = world_.desc().locationAccuracy;
    last_.timestamp = wallClock_();
    lastFixPosition_ = p;
}

void SimLocationService::Tick() {
    if (status_ == LocationServiceStatus::Initializing) {
        // The small tolerance keeps rounding in the summed times from delaying start-up by a
        // frame.
        if (world_.now() + 1e-9 < startedAt_ + world_.desc().locationStartSeconds) return;
        if (world_.desc().faults.locationFails) {
            status_ = LocationServiceStatus::Failed;
            return;
        }
        status_ = LocationServiceStatus::Running;
        Fix();
        return;
    }
    // Measured from the last fix, not the last frame, so slow movement adds up: with a distance of
    // 5, a camera 4.9 away gives no fix and one 5 away does. The 1 mm floor stops a still camera
    // from giving a fix every frame when the distance is 0.
    if (status_ == LocationServiceStatus::Running &&
        glm::length(world_.cameraPose().position - lastFixPosition_) >= std::max(updateDistance_, 1e-3f))
        Fix();
}

float SimCompass::trueHeading() const {
    if (!enabled_) return 0;
    return static_cast<float>(world_.geodesy().Bearing(world_.cameraPose().forward()));
}

float SimCompass::headingAccuracy() const {
    return enabled_ ? static_cast<float>(world_.desc().headingAccuracy) : -1;
}

}  // namespace vesk
