/*
 * Passes geospatial calls from scene components on to the platform's Earth service, looked up
 * afresh on each call. Without that service the queries answer Unsupported, None, Disabled or a
 * default pose, and setting the mode does nothing.
 */
#include "platform/ar/ar_earth_manager.h"

#include "platform/ar/ar_geospatial.h"
#include "platform/ar/ar_session_components.h"

namespace vesk {

FeatureSupported AREarthManager::IsGeospatialModeSupported(GeospatialMode mode) const {
    IAREarth* earth = AREarthPlatform(engine());
    return earth ? earth->IsGeospatialModeSupported(mode) : FeatureSupported::Unsupported;
}

TrackingState AREarthManager::EarthTrackingState() const {
    IAREarth* earth = AREarthPlatform(engine());
    return earth ? earth->earthTrackingState() : TrackingState::None;
}

GeospatialPose AREarthManager::CameraGeospatialPose() const {
    IAREarth* earth = AREarthPlatform(engine());
    return earth ? earth->CameraGeospatialPose() : GeospatialPose{};
}

GeospatialPose AREarthManager::Convert(const Pose& worldPose) const {
    IAREarth* earth = AREarthPlatform(engine());
    if (!earth) return {};
    // The Earth service takes session poses, so a world pose first goes back through the session
    // origin; with no origin set, the two spaces are taken as one.
    return earth->Convert(sessionOrigin ? sessionOrigin->WorldToSession(worldPose) : worldPose);
}

GeospatialMode ARExtensions::geospatialMode() const {
    IAREarth* earth = AREarthPlatform(engine());
    return earth ? earth->geospatialMode() : GeospatialMode::Disabled;
}

void ARExtensions::setGeospatialMode(GeospatialMode mode) {
    if (IAREarth* earth = AREarthPlatform(engine())) earth->SetGeospatialMode(mode);
}

}  // namespace vesk
