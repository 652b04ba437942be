#pragma once
// The geospatial API on the phone's own sensors (GeoFusion): the camera pose
// comes from the AR framework, location fixes and compass headings from the
// backend that reads them (AddFix, AddHeading). Geospatial anchors are local
// anchors of the framework at the place's session pose; they are made only
// while the Earth is tracked, as a place cannot be found in session space
// before.
//
// A backend whose sensors give nothing at all (no geolocation in the browser,
// the visitor said no) may hand the whole API to a fallback (the simulated
// Earth): SetFallbackActive.
#include <functional>

#include "platform/ar/ar_geospatial.h"
#include "platform/geo/geo_fusion.h"

namespace vesk {

class IARFramework;

class FusedEarth : public IAREarth {
public:
    // `framework`: the AR framework in use (asked each time: a backend may
    // replace it); `clock`: seconds, the clock the fixes and headings are stamped with.
    FusedEarth(std::function<IARFramework*()> framework, std::function<double()> clock, GeoFusionLimits limits = {});

    // The camera's current session pose goes with the reading.
    void AddFix(const GeoFix& fix);
    void AddHeading(const HeadingReading& reading);

    // While active, every call goes to `fallback` (which must outlive this).
    void SetFallback(IAREarth* fallback) { fallback_ = fallback; }
    void SetFallbackActive(bool active);
    bool fallbackActive() const { return fallbackActive_ && fallback_; }

    FeatureSupported IsGeospatialModeSupported(GeospatialMode mode) const override;
    GeospatialMode geospatialMode() const override;
    void SetGeospatialMode(GeospatialMode mode) override;
    TrackingState earthTrackingState() const override;
    GeospatialPose CameraGeospatialPose() const override;
    GeospatialPose Convert(const Pose& pose) const override;
    TrackableId AddGeospatialAnchor(double latitude, double longitude, double altitude,
                                    const Quat& eunRotation) override;

    const GeoFusion& fusion() const { return fusion_; }

private:
    Pose CameraPose() const;
    std::function<IARFramework*()> framework_;
    std::function<double()> clock_;
    GeoFusion fusion_;
    GeospatialMode mode_ = GeospatialMode::Disabled;
    IAREarth* fallback_ = nullptr;
    bool fallbackActive_ = false;
};

}  // namespace vesk
