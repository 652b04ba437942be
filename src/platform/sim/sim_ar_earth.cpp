/*
 * Answers come from the world's settings, clock and camera at each call; the only state kept is
 * the mode and when it last changed. A change of the configured faults therefore shows at the next
 * call. SetGeospatialMode starts the delay that earthTrackingState measures, and that state
 * decides whether CameraGeospatialPose returns a converted pose.
 */
#include "platform/sim/sim_ar_earth.h"

#include <cmath>
#include <cstdio>

#include "platform/sim/sim_ar_world.h"

namespace vesk {

FeatureSupported SimEarth::IsGeospatialModeSupported(GeospatialMode mode) const {
    if (mode == GeospatialMode::Disabled) return FeatureSupported::Supported;
    return world_.desc().faults.geospatialSupport;
}

void SimEarth::SetGeospatialMode(GeospatialMode mode) {
    // Setting the same mode again must not restart the delay before tracking.
    if (mode == mode_) return;
    mode_ = mode;
    enabledAt_ = world_.now();
}

TrackingState SimEarth::earthTrackingState() const {
    if (mode_ != GeospatialMode::Enabled || world_.desc().faults.geospatialSupport != FeatureSupported::Supported)
        return TrackingState::None;
    // A forced state skips the delay and the world's own tracking, but not the mode and support
    // test above.
    if (auto forced = world_.desc().faults.earthTracking) return *forced;
    if (!world_.tracking()) return TrackingState::None;
    return world_.now() + 1e-9 >= enabledAt_ + world_.desc().earthTrackingSeconds ? TrackingState::Tracking
                                                                                  : TrackingState::None;
}

GeospatialPose SimEarth::Convert(const Pose& pose) const {
    const SimARWorldDesc& d = world_.desc();
    GeoPoint g = world_.geodesy().ToGeo(pose.position);
    GeospatialPose out;
    out.latitude = g.latitude;
    out.longitude = g.longitude;
    out.altitude = g.altitude;
    double heading = world_.geodesy().Bearing(pose.forward());
    // Turns 270 into -90 and leaves 180 as it is.
    out.heading = heading > 180 ? heading - 360 : heading;
    out.headingAccuracy = d.headingAccuracy;
    out.horizontalAccuracy = d.horizontalAccuracy;
    out.verticalAccuracy = d.verticalAccuracy;
    out.eunRotation = world_.geodesy().WorldToEun(pose.rotation);
    out.orientationYawAccuracy = d.yawAccuracy;
    return out;
}

GeospatialPose SimEarth::CameraGeospatialPose() const {
    if (earthTrackingState() != TrackingState::Tracking) return {};
    return Convert(world_.cameraPose());
}

// Needs the mode on and supported, but not the Earth tracked, so anchors can be placed during the
// delay.
TrackableId SimEarth::AddGeospatialAnchor(double latitude, double longitude, double altitude, const Quat& eunRotation) {
    if (mode_ != GeospatialMode::Enabled || world_.desc().faults.geospatialSupport != FeatureSupported::Supported)
        return kInvalidTrackableId;
    // NaN would pass the range tests, as its comparisons are false. The limits themselves are
    // allowed.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(altitude) || std::abs(latitude) > 90 ||
        std::abs(longitude) > 180)
        return kInvalidTrackableId;
    Quat q = glm::length(eunRotation) > 1e-6f ? glm::normalize(eunRotation) : Quat(1, 0, 0, 0);
    Pose pose{world_.geodesy().ToWorld({latitude, longitude, altitude}), world_.geodesy().EunToWorld(q)};
    TrackableId id = world_.CreateAnchor(SimARWorld::AnchorKind::Geospatial, pose, kInvalidTrackableId, "");
    char where[96];
    std::snprintf(where, sizeof where, "%.7f %.7f %.2f", latitude, longitude, altitude);
    world_.Emit("anchor",
                "geospatial created #" + std::to_string(id) + " at " + where + " " + FormatPosition(pose.position));
    return id;
}

}  // namespace vesk
