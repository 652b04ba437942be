#pragma once
// The Earth from a phone's own sensors: a location fix (latitude, longitude,
// altitude and their accuracies, as the browser's geolocation gives them) and
// an absolute heading of the camera (a compass), tied to the AR session's
// tracked camera. The fix places the camera, the heading turns session space
// onto the compass; between fixes the session's tracking carries the pose, so
// a pose away from the camera of the last fix converts through that one fix.
//
// Accuracies are the sensors' own, never better: horizontal from the fix
// (growing with the time since it, as tracking drifts, and with the distance
// from the fix's camera times the heading's error), vertical from the fix's
// altitude accuracy, heading from the heading source. A later fix replaces
// the one in use when it is at least as good as the one in use has become.
//
// The state: None before a fix and a heading, or when either has gone stale
// beyond its limit; Limited while the accuracies are too poor to place
// anything by its coordinates; Tracking otherwise.
#include <optional>

#include "platform/ar/ar_types.h"

namespace vesk {

struct GeoFix {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;  // metres above the WGS84 ellipsoid; none when the device gives none
    double horizontalAccuracy = 0;   // metres (a 68 % radius)
    std::optional<double> verticalAccuracy;
    double time = 0;  // seconds, the clock the fusion is asked with
};

struct HeadingReading {
    double heading = 0;   // the camera's bearing, degrees clockwise from north
    double accuracy = 0;  // degrees
    double time = 0;
};

struct GeoFusionLimits {
    double maxHorizontalAccuracy = 25;  // metres: beyond, nothing is placed
    double maxHeadingAccuracy = 30;     // degrees
    double fixMaxAge = 30;              // seconds without a new fix before the Earth is lost
    double headingMaxAge = 5;
    double driftPerSecond = 0.05;  // metres the session's tracking drifts a second
    // A fix with an altitude but no accuracy for it: this many times its horizontal accuracy.
    double verticalFromHorizontal = 1.5;
    // The vertical accuracy while no fix ever gave an altitude (the altitude then reads 0).
    double unknownVerticalAccuracy = 1000;
    // Seconds over which the heading follows the compass (its readings are noisy).
    double headingTimeConstant = 0.5;
};

class GeoFusion {
public:
    explicit GeoFusion(GeoFusionLimits limits = {}) : limits_(limits) {}

    // `camera`: the session pose of the camera when the reading was taken.
    void AddFix(const GeoFix& fix, const Pose& camera);
    // Ignored while the camera looks nearly straight up or down (no bearing).
    void AddHeading(const HeadingReading& reading, const Pose& camera);
    void Reset();

    TrackingState State(double now) const;
    // A session pose on the Earth at time `now` (every field 0 before a fix and a heading).
    GeospatialPose ToGeo(const Pose& session, double now) const;
    // A place on the Earth in session space (its EUN rotation turned into the session's).
    std::optional<Pose> ToSession(double latitude, double longitude, double altitude, const Quat& eunRotation) const;

    const GeoFusionLimits& limits() const { return limits_; }
    bool hasFix() const { return fix_.has_value(); }
    bool hasHeading() const { return yaw_.has_value(); }

private:
    struct Anchor {
        GeoFix fix;       // altitude filled in from an earlier fix when this one had none
        double vertical;  // its vertical accuracy
        Vec3 camera{0};   // the camera's session position at the fix
    };
    double HorizontalAt(const Vec3& session, double now) const;
    double FixAccuracyAt(double now) const;

    GeoFusionLimits limits_;
    std::optional<Anchor> fix_;
    std::optional<double> knownAltitude_;
    std::optional<double> knownVertical_;
    std::optional<double> yaw_;  // degrees: bearing of session +Z
    double headingAccuracy_ = 0;
    double headingTime_ = 0;
    double lastFixTime_ = 0;
};

// The bearing of a phone's rear camera from the W3C device orientation angles
// (alpha about the up axis, beta about the device's x, gamma about its y, in
// degrees; absolute when alpha is measured from north). Nothing when the
// camera looks nearly straight up or down.
std::optional<double> CameraBearingFromOrientation(double alpha, double beta, double gamma);

}  // namespace vesk
