#pragma once
// The simulated geospatial API: the Earth is tracked a configurable time
// after geospatial mode is switched on (unless a fault forces a state), and
// poses convert through the world's geodesy with the configured accuracies.
#include "platform/ar/ar_geospatial.h"

namespace vesk {

class SimARWorld;

class SimEarth : public IAREarth {
public:
    explicit SimEarth(SimARWorld& world) : world_(world) {}

    FeatureSupported IsGeospatialModeSupported(GeospatialMode mode) const override;
    GeospatialMode geospatialMode() const override { return mode_; }
    void SetGeospatialMode(GeospatialMode mode) override;
    TrackingState earthTrackingState() const override;
    GeospatialPose CameraGeospatialPose() const override;
    GeospatialPose Convert(const Pose& pose) const override;
    TrackableId AddGeospatialAnchor(double latitude, double longitude, double altitude,
                                    const Quat& eunRotation) override;

private:
    SimARWorld& world_;
    GeospatialMode mode_ = GeospatialMode::Disabled;
    double enabledAt_ = 0;
};

}  // namespace vesk
