#pragma once
// Slippy-map tile numbering (Web Mercator, square tiles, 2^zoom tiles per
// axis) in the tile grid's 32-bit arithmetic: every step is done in float,
// with the grid's own constants for degrees-to-radians and pi, so the tile
// numbers and pixel positions come out exactly as the grid lays them out.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace vesk {

using TileCoords = glm::ivec2;  // tile numbers (x to the east, y to the south)

inline constexpr float kTileDegToRad = 0.017453292f;
inline constexpr float kTilePi = 3.1415927f;

// (floor(fx), floor(fy)) with fx = (lon + 180) / 360 * n and
// fy = (1 - ln(tan(lat) + 1 / cos(lat)) / pi) / 2 * n, n = 2^zoom. A value
// beyond the 32-bit range (a pole, an absurd zoom) saturates; NaN gives 0.
TileCoords LatLonToTileCoords(float latitude, float longitude, std::int32_t zoom);
// (fx * tileSize, fy * tileSize): the position in the zoom level's whole map, y southward.
Vec2 LatLonToPixel(float latitude, float longitude, std::int32_t zoom, std::int32_t tileSize);
// The point's offset from the centre of the tile holding it, y upward,
// shifted down by half a tile (where that tile's centre lies when it is the
// grid's centre tile).
Vec2 LatLonToTileRelativePixelPosition(float latitude, float longitude, std::int32_t zoom, std::int32_t tileSize);

// Where the tile of column x and row y of a tilesX x tilesY grid sits, as
// the offset of its centre from the container's centre (integer halves
// truncate toward zero).
Vec2 TileOffset(std::int32_t x, std::int32_t y, std::int32_t tilesX, std::int32_t tilesY, std::int32_t tileSize);

// The template with every "{z}", "{x}" and "{y}" replaced by the decimal number.
std::string TileUrl(std::string_view urlTemplate, std::int64_t z, std::int64_t x, std::int64_t y);

// One tile of a grid fetch, in fetch order: column by column, top row first.
struct GridTile {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int64_t tileX = 0;  // tile numbers, neither wrapped nor clamped
    std::int64_t tileY = 0;
    std::string url;
};
std::vector<GridTile> GridFetchOrder(TileCoords center, std::int32_t tilesX, std::int32_t tilesY, std::int32_t zoom,
                                     std::string_view urlTemplate);

}  // namespace vesk
