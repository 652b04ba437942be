/*
 * Converts positions, rotations and directions between the simulated world and geographic space.
 * LocalCartesian handles the ellipsoid, and a turn by the heading links its east and north axes to
 * world X and Z. Positions are turned in double precision, rotations with the float quaternion
 * built once in the constructor.
 */
#include "platform/sim/sim_ar_geodesy.h"

#include <GeographicLib/Geocentric.hpp>
#include <cmath>
#include <numbers>

namespace vesk {

SimGeodesy::SimGeodesy(double latitude, double longitude, double altitude, double headingDegrees)
    : local_(latitude, longitude, altitude, GeographicLib::Geocentric::WGS84()),
      heading_(headingDegrees),
      turn_(AngleAxis(static_cast<float>(headingDegrees), Vec3(0, 1, 0))) {}

GeoPoint SimGeodesy::ToGeo(const Vec3& world) const {
    const double h = heading_ * (std::numbers::pi / 180.0), c = std::cos(h), s = std::sin(h);
    const double x = world.x, z = world.z;
    // World +Z has bearing h and world +X bearing h + 90.
    const double east = x * c + z * s;
    const double north = -x * s + z * c;
    GeoPoint g;
    local_.Reverse(east, north, world.y, g.latitude, g.longitude, g.altitude);
    return g;
}

Vec3 SimGeodesy::ToWorld(const GeoPoint& geo) const {
    // The inverse turn of ToGeo, so the two must change together. At heading 90, a place 10 m east
    // lands at z = 10, x = 0.
    double east = 0, north = 0, up = 0;
    local_.Forward(geo.latitude, geo.longitude, geo.altitude, east, north, up);
    const double h = heading_ * (std::numbers::pi / 180.0), c = std::cos(h), s = std::sin(h);
    return {static_cast<float>(east * c - north * s), static_cast<float>(up), static_cast<float>(east * s + north * c)};
}

Quat SimGeodesy::WorldToEun(const Quat& world) const {
    return glm::normalize(turn_ * world);
}
Quat SimGeodesy::EunToWorld(const Quat& eun) const {
    return glm::normalize(glm::inverse(turn_) * eun);
}

double SimGeodesy::Bearing(const Vec3& d) const {
    // A vertical direction has no bearing of its own, so the heading stands in.
    if (std::abs(d.x) < 1e-9f && std::abs(d.z) < 1e-9f) return std::fmod(heading_ + 360.0, 360.0);
    double yaw = std::atan2(static_cast<double>(d.x), static_cast<double>(d.z)) * (180.0 / std::numbers::pi);
    // Heading 350 plus yaw 90 gives 440, hence 80.
    double b = std::fmod(heading_ + yaw, 360.0);
    return b < 0 ? b + 360.0 : b;
}

}  // namespace vesk
