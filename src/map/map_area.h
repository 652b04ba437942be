#pragma once
// The area a prepared map picture shows: its north-west and south-east
// corners, and the linear mapping (in degrees) from a position to a point on
// the displayed picture.
#include "platform/engine/math.h"

namespace vesk {

struct MapCorners {
    float topLeftLatitude = 44.39505f;
    float topLeftLongitude = 8.97313f;
    float bottomRightLatitude = 44.3881f;
    float bottomRightLongitude = 8.98998f;
};

// The offset from the picture's centre (x right, y up) of a position on a
// picture displayed `size` units large. Positions outside the area are
// pinned to the nearest edge; equal corner values along an axis put every
// position on that axis's low edge (as does a coordinate that is not a number).
Vec2 MapPixelOffset(const MapCorners& corners, Vec2 size, float latitude, float longitude);

// Whether a position lies in the area, edges included.
bool InsideMapArea(const MapCorners& corners, float latitude, float longitude);

}  // namespace vesk
