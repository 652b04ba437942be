/*
 * Ties the AR session's space to the globe with one fix and one yaw. AddFix stores a location with
 * the session position the camera had, and AddHeading smooths the angle between session +z and
 * north. ToGeo and ToSession turn offsets from that camera position by the yaw and pass them
 * through a local east-north-up frame centred on the fix, each undoing the other. State judges age
 * and accuracy; the conversions need only a fix and a yaw.
 */
#include "platform/geo/geo_fusion.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>
#include <numbers>

namespace vesk {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// Below this horizontal share of a unit direction a bearing means nothing.
constexpr double kMinHorizontal = 0.3;

// The result lies above -180 and up to 180: 350 becomes -10, -190 becomes 170 and -180 becomes
// 180.
double Wrap180(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d <= -180) d += 360;
    if (d > 180) d -= 360;
    return d;
}

bool Finite(double v) {
    return std::isfinite(v);
}

}  // namespace

void GeoFusion::Reset() {
    *this = GeoFusion(limits_);
}

double GeoFusion::FixAccuracyAt(double now) const {
    if (!fix_) return 0;
    // The session drifts away from the fix as time passes: 5 m with a drift of 0.1 m/s is 7 m
    // after 20 s. A clock reading before the fix adds nothing.
    return fix_->fix.horizontalAccuracy + limits_.driftPerSecond * std::max(0.0, now - fix_->fix.time);
}

// Needs a fix; ToGeo checks that first.
double GeoFusion::HorizontalAt(const Vec3& session, double now) const {
    const double fromFix = FixAccuracyAt(now);
    const Vec3 d = session - fix_->camera;
    const double distance = std::hypot(static_cast<double>(d.x), static_cast<double>(d.z));
    // The heading's error swings a point round the fix's camera.
    const double swing = distance * std::tan(std::min(headingAccuracy_, 89.0) * kDeg);
    return std::hypot(fromFix, swing);
}

void GeoFusion::AddFix(const GeoFix& fix, const Pose& camera) {
    if (!Finite(fix.latitude) || !Finite(fix.longitude) || std::abs(fix.latitude) > 90 ||
        std::abs(fix.longitude) > 180 || !Finite(fix.horizontalAccuracy) || fix.horizontalAccuracy < 0 ||
        !Finite(fix.time))
        return;
    const bool hasAltitude = fix.altitude && Finite(*fix.altitude);
    if (hasAltitude) {
        // Kept apart from the fix, so a later one without altitude can still use the last known
        // height.
        knownAltitude_ = *fix.altitude;
        const bool given = fix.verticalAccuracy && Finite(*fix.verticalAccuracy) && *fix.verticalAccuracy >= 0;
        knownVertical_ = given ? *fix.verticalAccuracy : fix.horizontalAccuracy * limits_.verticalFromHorizontal;
    }
    // Set before the fix may be passed over: even a worse fix shows that the sensor is alive, and
    // State measures age by it.
    lastFixTime_ = fix.time;
    // Keep the fix in use while it is still better than the new one.
    if (fix_ && fix.horizontalAccuracy > FixAccuracyAt(fix.time)) return;
    Anchor a;
    a.fix = fix;
    // The altitude is filled in every time, which lets ToGeo and ToSession dereference it
    // unchecked.
    a.fix.altitude = knownAltitude_.value_or(0);
    a.vertical = knownVertical_.value_or(limits_.unknownVerticalAccuracy);
    a.camera = camera.position;
    fix_ = a;
}

void GeoFusion::AddHeading(const HeadingReading& reading, const Pose& camera) {
    if (!Finite(reading.heading) || !Finite(reading.accuracy) || reading.accuracy < 0 || !Finite(reading.time)) return;
    const Vec3 f = camera.forward();
    // Drops readings taken with the camera more than about 72 degrees above or below the horizon.
    if (std::hypot(static_cast<double>(f.x), static_cast<double>(f.z)) < kMinHorizontal) return;
    const double cameraYaw = std::atan2(static_cast<double>(f.x), static_cast<double>(f.z)) / kDeg;
    // Heading 90 with a camera yaw of 30 in the session gives 60, the bearing of session +z.
    const double wanted = Wrap180(reading.heading - cameraYaw);
    // The first reading is taken whole, and so is each one when smoothing is off, which also
    // avoids dividing by zero.
    if (!yaw_ || limits_.headingTimeConstant <= 0) {
        yaw_ = wanted;
    } else {
        // A negative step would make k negative and push the yaw away from the reading.
        const double dt = std::max(0.0, reading.time - headingTime_);
        const double k = 1.0 - std::exp(-dt / limits_.headingTimeConstant);
        // The inner wrap takes the short way round: from 170 towards -170 the difference is 20,
        // not -340, so k = 0.5 lands on 180 instead of 0.
        yaw_ = Wrap180(*yaw_ + k * Wrap180(wanted - *yaw_));
    }
    headingAccuracy_ = reading.accuracy;
    headingTime_ = reading.time;
}

TrackingState GeoFusion::State(double now) const {
    if (!fix_ || !yaw_) return TrackingState::None;
    // Staleness comes before accuracy, so old readings give None rather than Limited.
    if (now - lastFixTime_ > limits_.fixMaxAge || now - headingTime_ > limits_.headingMaxAge)
        return TrackingState::None;
    if (FixAccuracyAt(now) > limits_.maxHorizontalAccuracy || headingAccuracy_ > limits_.maxHeadingAccuracy)
        return TrackingState::Limited;
    return TrackingState::Tracking;
}

GeospatialPose GeoFusion::ToGeo(const Pose& session, double now) const {
    if (!fix_ || !yaw_) return {};
    const double h = *yaw_ * kDeg, c = std::cos(h), s = std::sin(h);
    const Vec3 d = session.position - fix_->camera;
    // Turns the session offset clockwise by the yaw: at 90 degrees, a step along +z is a step
    // east.
    const double east = d.x * c + d.z * s;
    const double north = -d.x * s + d.z * c;
    const GeographicLib::LocalCartesian local(fix_->fix.latitude, fix_->fix.longitude, *fix_->fix.altitude,
                                              GeographicLib::Geocentric::WGS84());
    GeospatialPose out;
    local.Reverse(east, north, d.y, out.latitude, out.longitude, out.altitude);
    const Vec3 f = session.forward();
    out.heading = Wrap180(*yaw_ + std::atan2(static_cast<double>(f.x), static_cast<double>(f.z)) / kDeg);
    if (out.heading == -180) out.heading = 180;
    out.horizontalAccuracy = HorizontalAt(session.position, now);
    out.verticalAccuracy = fix_->vertical + limits_.driftPerSecond * std::max(0.0, now - fix_->fix.time);
    out.headingAccuracy = headingAccuracy_;
    out.orientationYawAccuracy = headingAccuracy_;
    // Multiplying from the left turns the rotation about the world's up axis, not the object's
    // own.
    out.eunRotation = glm::normalize(AngleAxis(static_cast<float>(*yaw_), Vec3(0, 1, 0)) * session.rotation);
    return out;
}

std::optional<Pose> GeoFusion::ToSession(double latitude, double longitude, double altitude,
                                         const Quat& eunRotation) const {
    if (!fix_ || !yaw_) return std::nullopt;
    if (!Finite(latitude) || !Finite(longitude) || !Finite(altitude) || std::abs(latitude) > 90 ||
        std::abs(longitude) > 180)
        return std::nullopt;
    const GeographicLib::LocalCartesian local(fix_->fix.latitude, fix_->fix.longitude, *fix_->fix.altitude,
                                              GeographicLib::Geocentric::WGS84());
    double east = 0, north = 0, up = 0;
    local.Forward(latitude, longitude, altitude, east, north, up);
    const double h = *yaw_ * kDeg, c = std::cos(h), s = std::sin(h);
    // The transpose of ToGeo's rotation, which brings east and north back to session x and z.
    const Vec3 d(static_cast<float>(east * c - north * s), static_cast<float>(up),
                 static_cast<float>(east * s + north * c));
    // A zero quaternion cannot be normalized, so it counts as no rotation.
    const Quat q = glm::length(eunRotation) > 1e-6f ? glm::normalize(eunRotation) : Quat(1, 0, 0, 0);
    return Pose{fix_->camera + d,
                glm::normalize(glm::inverse(AngleAxis(static_cast<float>(*yaw_), Vec3(0, 1, 0))) * q)};
}

std::optional<double> CameraBearingFromOrientation(double alpha, double beta, double gamma) {
    if (!Finite(alpha) || !Finite(beta) || !Finite(gamma)) return std::nullopt;
    const double ca = std::cos(alpha * kDeg), sa = std::sin(alpha * kDeg);
    const double sb = std::sin(beta * kDeg);
    const double cg = std::cos(gamma * kDeg), sg = std::sin(gamma * kDeg);
    // The rear camera looks along the device's -z; R = Rz(alpha) Rx(beta) Ry(gamma).
    const double east = -(ca * sg + sa * sb * cg);
    const double north = ca * sb * cg - sa * sg;
    // A phone lying flat has its camera pointing straight down, both shares are 0 and there is no
    // bearing.
    if (std::hypot(east, north) < kMinHorizontal) return std::nullopt;
    double bearing = std::atan2(east, north) / kDeg;
    if (bearing < 0) bearing += 360;
    return bearing;
}

}  // namespace vesk
