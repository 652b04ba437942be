#pragma once
// Geodesy of the simulated world: world space is a local East-North-Up frame
// around the geographic origin on the WGS84 ellipsoid, turned so that the
// world's +Z axis points at the origin's heading (a positive yaw turns
// clockwise seen from above, as compass bearings do). Rotations use the
// origin's East-Up-North frame.
#include <GeographicLib/LocalCartesian.hpp>

#include "platform/ar/ar_types.h"

namespace vesk {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

class SimGeodesy {
public:
    SimGeodesy(double latitude, double longitude, double altitude, double headingDegrees);

    GeoPoint ToGeo(const Vec3& world) const;
    Vec3 ToWorld(const GeoPoint& geo) const;
    // Rotation from world space into the East-Up-North frame and back.
    Quat WorldToEun(const Quat& world) const;
    Quat EunToWorld(const Quat& eun) const;
    // Compass bearing of a world direction, degrees in [0, 360).
    double Bearing(const Vec3& worldDirection) const;
    double heading() const { return heading_; }

private:
    GeographicLib::LocalCartesian local_;
    double heading_;
    Quat turn_;  // world -> EUN: a yaw by the heading
};

}  // namespace vesk
