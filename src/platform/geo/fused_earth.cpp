/*
 * Answers geospatial calls from GeoFusion, or hands them to the fallback while that is active.
 * Fixes and headings are paired with the framework's camera pose as they arrive, whatever the
 * mode, and queries then convert between session space and the globe. The framework is fetched
 * anew for each use and may be null.
 */
#include "platform/geo/fused_earth.h"

#include "platform/ar/ar_framework.h"

namespace vesk {

FusedEarth::FusedEarth(std::function<IARFramework*()> framework, std::function<double()> clock, GeoFusionLimits limits)
    : framework_(std::move(framework)), clock_(std::move(clock)), fusion_(limits) {}

Pose FusedEarth::CameraPose() const {
    IARFramework* f = framework_();
    return f ? f->cameraPose() : Pose{};
}

void FusedEarth::AddFix(const GeoFix& fix) {
    fusion_.AddFix(fix, CameraPose());
}

void FusedEarth::AddHeading(const HeadingReading& reading) {
    fusion_.AddHeading(reading, CameraPose());
}

void FusedEarth::SetFallbackActive(bool active) {
    if (active == fallbackActive_) return;
    // A fallback attached after activation gets no mode from here, so SetFallback belongs before
    // this call.
    fallbackActive_ = active;
    // The mode the scene switched on carries over.
    if (fallback_ && active) fallback_->SetGeospatialMode(mode_);
}

FeatureSupported FusedEarth::IsGeospatialModeSupported(GeospatialMode mode) const {
    if (fallbackActive()) return fallback_->IsGeospatialModeSupported(mode);
    return FeatureSupported::Supported;
}

GeospatialMode FusedEarth::geospatialMode() const {
    return fallbackActive() ? fallback_->geospatialMode() : mode_;
}

void FusedEarth::SetGeospatialMode(GeospatialMode mode) {
    // Remembered even while the fallback answers, so the mode still holds after switching back.
    mode_ = mode;
    if (fallback_) fallback_->SetGeospatialMode(mode);
}

TrackingState FusedEarth::earthTrackingState() const {
    if (fallbackActive()) return fallback_->earthTrackingState();
    IARFramework* f = framework_();
    // Session poses are used only while the framework itself tracks; otherwise good sensor
    // readings do not help.
    if (mode_ != GeospatialMode::Enabled || !f || f->trackingState() != TrackingState::Tracking)
        return TrackingState::None;
    return fusion_.State(clock_());
}

GeospatialPose FusedEarth::CameraGeospatialPose() const {
    if (fallbackActive()) return fallback_->CameraGeospatialPose();
    // Limited is not enough either: the caller gets a default pose until tracking is full.
    if (earthTrackingState() != TrackingState::Tracking) return {};
    return fusion_.ToGeo(CameraPose(), clock_());
}

GeospatialPose FusedEarth::Convert(const Pose& pose) const {
    if (fallbackActive()) return fallback_->Convert(pose);
    // Unlike the camera pose, this does not ask for tracking; ToGeo gives a default pose until
    // there is both a fix and a heading.
    return fusion_.ToGeo(pose, clock_());
}

TrackableId FusedEarth::AddGeospatialAnchor(double latitude, double longitude, double altitude,
                                            const Quat& eunRotation) {
    if (fallbackActive()) return fallback_->AddGeospatialAnchor(latitude, longitude, altitude, eunRotation);
    if (earthTrackingState() != TrackingState::Tracking) return kInvalidTrackableId;
    // No pose comes back for coordinates that are not finite or out of range, and then no anchor
    // is made.
    const std::optional<Pose> pose = fusion_.ToSession(latitude, longitude, altitude, eunRotation);
    IARFramework* f = framework_();
    return pose && f ? f->AddAnchor(*pose) : kInvalidTrackableId;
}

}  // namespace vesk
