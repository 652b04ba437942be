// Tile numbers, pixel positions and the marker offset in the grid's 32-bit
// arithmetic against slippy-map values worked out in double precision, the
// grid's layout, and the fetch order and URLs of a grid.
#include "map/slippy_tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

struct TileCase {
    float lat, lon;
    int zoom;
    TileCoords tile;
    double px, py;            // global pixel position at tile size 256 (double precision)
    double markerX, markerY;  // offset of the marker from the grid's centre tile position
};

// Reference values: fx = (lon + 180) / 360 * 2^z, fy = (1 - ln(tan φ + sec φ) / π) / 2 * 2^z.
const TileCase kTileCases[] = {
    {44.42595f, 8.86277f, 18, {137525, 94887}, 35206572.07, 24291323.93, 44.07, -251.93},   // the grid's default
    {44.39123f, 8.980497f, 18, {137611, 94923}, 35228517.98, 24300384.08, -26.02, -96.08},  // the map's default
    {0, 0, 1, {1, 1}, 256, 256, -128, 0},    // the top-left corner of the centre tile
    {0, 180, 1, {2, 1}, 512, 256, -128, 0},  // one past the last column
    {-33.8688f, 151.2093f, 12, {3768, 2457}, 964717.01, 629242.33, -18.99, -250.33},
    {85.0511f, -179.99f, 3, {0, 0}, 0.0569, 0.0019, -127.94, 0.0},
};

TEST(SlippyTilesTest, TileNumbersPixelsAndMarkerOffsetMatchTheSlippyMapFormulas) {
    for (const auto& c : kTileCases) {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon << " zoom " << c.zoom);
        EXPECT_EQ(LatLonToTileCoords(c.lat, c.lon, c.zoom), c.tile);
        // A float holds about 7 digits: at zoom 18 a pixel position is good to a few pixels.
        const double tolerance = std::max(0.01, std::abs(c.px) * 2e-7);
        const Vec2 p = LatLonToPixel(c.lat, c.lon, c.zoom, 256);
        EXPECT_NEAR(p.x, c.px, tolerance);
        EXPECT_NEAR(p.y, c.py, tolerance);
        const Vec2 m = LatLonToTileRelativePixelPosition(c.lat, c.lon, c.zoom, 256);
        EXPECT_NEAR(m.x, c.markerX, tolerance);
        EXPECT_NEAR(m.y, c.markerY, tolerance);
    }
}

TEST(SlippyTilesTest, HalvesOfAnOddTileSizeTruncate) {
    // Tile size 250: half 125, so the marker of (0, 0) at zoom 1 sits 125 left of the tile's centre.
    const Vec2 m = LatLonToTileRelativePixelPosition(0, 0, 1, 250);
    EXPECT_FLOAT_EQ(m.x, -125);
    EXPECT_FLOAT_EQ(m.y, 0);
    // Rows of a 4 x 7 grid of 250: (7/2 - y) * 250 - 125.
    EXPECT_EQ(TileOffset(0, 0, 4, 7, 250), Vec2(-500, 625));
    EXPECT_EQ(TileOffset(3, 6, 4, 7, 250), Vec2(250, -875));
}

TEST(SlippyTilesTest, ValuesBeyondThe32BitRangeSaturateInsteadOfOverflowing) {
    // A pole has no Mercator row: tan(90°) + 1 / cos(90°) is huge, its logarithm finite or not.
    const TileCoords pole = LatLonToTileCoords(90, 0, 18);
    EXPECT_LE(pole.y, 0);
    const TileCoords huge = LatLonToTileCoords(0, 0, 100);
    EXPECT_EQ(huge.x, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(LatLonToTileCoords(std::nanf(""), std::nanf(""), 4), TileCoords(0, 0));
}

TEST(SlippyTilesTest, DefaultGridLaysOutColumnsAndRowsAroundTheCentreTile) {
    const float columns[] = {-512, -256, 0, 256};
    const float rows[] = {640, 384, 128, -128, -384, -640, -896};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 7; ++y) EXPECT_EQ(TileOffset(x, y, 4, 7, 256), Vec2(columns[x], rows[y])) << x << "," << y;
    EXPECT_EQ(TileOffset(2, 3, 4, 7, 256), Vec2(0, -128));
}

TEST(SlippyTilesTest, GridFetchGoesColumnByColumnTopRowFirstWithUnwrappedTileNumbers) {
    const auto tiles = GridFetchOrder({137525, 94887}, 4, 7, 18, "http://tiles.test/{z}/{x}/{y}.png?z={z}");
    ASSERT_EQ(tiles.size(), 28u);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& t = tiles[i];
        EXPECT_EQ(t.column, static_cast<int>(i / 7));
        EXPECT_EQ(t.row, static_cast<int>(i % 7));
        EXPECT_EQ(t.tileX, 137525 + t.column - 2);
        EXPECT_EQ(t.tileY, 94887 + t.row - 3);
    }
    EXPECT_EQ(tiles.front().url, "http://tiles.test/18/137523/94884.png?z=18");
    EXPECT_EQ(tiles[1].url, "http://tiles.test/18/137523/94885.png?z=18");
    EXPECT_EQ(tiles[7].url, "http://tiles.test/18/137524/94884.png?z=18");
    EXPECT_EQ(tiles.back().url, "http://tiles.test/18/137526/94890.png?z=18");

    // Around tile (0, 0), as a grid without UpdateTileCoordinates: negative numbers, as computed.
    const auto origin = GridFetchOrder({0, 0}, 4, 7, 18, "/{z}/{x}/{y}.png");
    EXPECT_EQ(origin.front().url, "/18/-2/-3.png");
    EXPECT_TRUE(GridFetchOrder({0, 0}, 0, 7, 18, "/{z}/{x}/{y}.png").empty());
}

}  // namespace
}  // namespace vesk
