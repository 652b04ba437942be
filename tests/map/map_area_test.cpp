// The linear mapping from a position to a point on the displayed map picture.
#include "map/map_area.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

// Checks the linear mapping to picture offsets and the inside test that goes with it. They treat
// outside positions differently: the mapping pins (0, 0) to the south-west corner, while the
// inside test answers false for it.
TEST(MapAreaTest, PositionsMapLinearlyBetweenTheCornersAndArePinnedToTheEdges) {
    const MapCorners corners;  // (44.39505, 8.97313) - (44.3881, 8.98998)
    // Offsets count from the picture's centre with y growing to the north, so they run from -1024
    // to 1024 and from -591 to 591.
    const Vec2 size{2048, 1182};
    struct Case {
        const char* what;
        float lat, lon;
        Vec2 expected;
    };
    const Case cases[] = {
        {"top-left corner", 44.39505f, 8.97313f, {-1024, 591}},
        {"bottom-right corner", 44.3881f, 8.98998f, {1024, -591}},
        {"north of the area", 44.5f, 8.97313f, {-1024, 591}},
        {"east of the area", 44.39505f, 9.5f, {1024, 591}},
        {"south-west, far away", -10, -20, {-1024, -591}},
        {"no coordinates: the south-west corner", 0, 0, {-1024, -591}},
        {"not a number: the low edges", std::nanf(""), std::nanf(""), {-1024, -591}},
    };
    for (const auto& c : cases) {
        const Vec2 p = MapPixelOffset(corners, size, c.lat, c.lon);
        EXPECT_NEAR(p.x, c.expected.x, 0.01) << c.what;
        EXPECT_NEAR(p.y, c.expected.y, 0.01) << c.what;
    }
    // The middle of the area is the middle of the picture (float rounding of the corners aside).
    const Vec2 mid = MapPixelOffset(corners, size, (44.39505f + 44.3881f) / 2, (8.97313f + 8.98998f) / 2);
    EXPECT_NEAR(mid.x, 0, 0.5);
    // Neighbouring floats near 44.39 are about 0.0000038 degrees apart, some 0.65 pixels at this
    // scale, hence the wider tolerance.
    EXPECT_NEAR(mid.y, 0, 0.5);
}

TEST(MapAreaTest, EqualCornerLongitudesPutEveryPositionOnTheWestEdge) {
    MapCorners corners;
    // With no longitude span there is nothing to divide by; x must still be finite, and is the low
    // edge, -1000 / 2.
    corners.bottomRightLongitude = corners.topLeftLongitude;
    for (float lon : {8.9f, 8.97313f, 9.5f})
        EXPECT_FLOAT_EQ(MapPixelOffset(corners, {1000, 500}, 44.39f, lon).x, -500) << lon;
}

TEST(MapAreaTest, InsideIncludesTheEdges) {
    const MapCorners corners;
    EXPECT_TRUE(InsideMapArea(corners, 44.39505f, 8.97313f));
    EXPECT_TRUE(InsideMapArea(corners, 44.3881f, 8.98998f));
    EXPECT_TRUE(InsideMapArea(corners, 44.391f, 8.98f));
    // One axis is outside in this case and in the next, so each limit is tested alone.
    EXPECT_FALSE(InsideMapArea(corners, 44.396f, 8.98f));
    EXPECT_FALSE(InsideMapArea(corners, 44.391f, 8.99f));
    EXPECT_FALSE(InsideMapArea(corners, 0, 0));
}

}  // namespace
}  // namespace vesk
