#pragma once
// The geospatial API in a scene: the Earth manager (support, tracking state,
// the camera's geospatial pose, pose conversion) and the AR extensions
// component whose session configuration holds the geospatial mode.
#include "platform/ar/ar_types.h"
#include "platform/engine/component.h"

namespace vesk {

class ARSessionOrigin;

class AREarthManager : public Component {
public:
    ARSessionOrigin* sessionOrigin = nullptr;

    FeatureSupported IsGeospatialModeSupported(GeospatialMode mode) const;
    TrackingState EarthTrackingState() const;
    GeospatialPose CameraGeospatialPose() const;
    // A world pose on the Earth.
    GeospatialPose Convert(const Pose& worldPose) const;
};

class ARExtensions : public Component {
public:
    // The session configuration's geospatial mode (Disabled without the API).
    GeospatialMode geospatialMode() const;
    void setGeospatialMode(GeospatialMode mode);
};

}  // namespace vesk
