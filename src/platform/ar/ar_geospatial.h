#pragma once
// The Earth as the AR framework's geospatial API sees it: whether the device
// supports geospatial mode, the session's mode switch, the Earth tracking
// state, the camera's geospatial pose, the conversion of a session pose into
// a geospatial pose, and anchors placed at a latitude, longitude and altitude.
#include "platform/ar/ar_types.h"

namespace vesk {

class IAREarth {
public:
    virtual ~IAREarth() = default;

    virtual FeatureSupported IsGeospatialModeSupported(GeospatialMode mode) const = 0;
    // The session configuration's geospatial mode.
    virtual GeospatialMode geospatialMode() const = 0;
    virtual void SetGeospatialMode(GeospatialMode mode) = 0;

    virtual TrackingState earthTrackingState() const = 0;
    // The camera's pose on the Earth; every field 0 while the Earth is not tracked.
    virtual GeospatialPose CameraGeospatialPose() const = 0;
    // A session pose on the Earth (accuracies those of the current localisation).
    virtual GeospatialPose Convert(const Pose& pose) const = 0;

    // An anchor at a place on the Earth with an East-Up-North rotation; its
    // session pose is read through IARFramework::GetAnchor. kInvalidTrackableId
    // when no anchor can be made (geospatial mode off or unsupported).
    virtual TrackableId AddGeospatialAnchor(double latitude, double longitude, double altitude,
                                            const Quat& eunRotation) = 0;
};

}  // namespace vesk
