#include "map/map_area.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

// Where v lies between a and b, as a fraction clamped to 0..1; 0 when a equals b.
float Fraction(float a, float b, float v) {
    if (a == b) return 0;
    const float t = (v - a) / (b - a);
    return std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

Vec2 MapPixelOffset(const MapCorners& c, Vec2 size, float latitude, float longitude) {
    const float x = (Fraction(c.topLeftLongitude, c.bottomRightLongitude, longitude) - 0.5f) * size.x;
    const float y = (Fraction(c.bottomRightLatitude, c.topLeftLatitude, latitude) - 0.5f) * size.y;
    return {x, y};
}

bool InsideMapArea(const MapCorners& c, float latitude, float longitude) {
    return latitude >= c.bottomRightLatitude && latitude <= c.topLeftLatitude && longitude >= c.topLeftLongitude &&
           longitude <= c.bottomRightLongitude;
}

}  // namespace vesk
