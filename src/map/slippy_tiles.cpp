/*
 * Converts latitude and longitude to tile numbers and pixel positions, and works out which tiles a
 * grid needs and where they sit. TileFx and TileFy give the fractional tile position that the
 * public conversions build on. GridFetchOrder and TileOffset halve the grid in the same way, so
 * the centre tile lands in the same cell for both.
 */
#include "map/slippy_tiles.h"

#include <cmath>
#include <limits>

namespace vesk {
namespace {

// Each elementary function is evaluated in double and rounded to float once,
// so the result does not depend on the C library's float variants; the
// arithmetic between them stays in float.
float Tan(float v) {
    return static_cast<float>(std::tan(static_cast<double>(v)));
}
float Cos(float v) {
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
float Log(float v) {
    return static_cast<float>(std::log(static_cast<double>(v)));
}

float TileCount(std::int32_t zoom) {
    // An exact power of two. Unlike an integer shift, it stays defined for a large zoom, growing
    // to infinity, which FloorToInt32 then saturates.
    return std::ldexp(1.0f, zoom);
}

float TileFx(float longitude, std::int32_t zoom) {
    // Longitude 90 at zoom 2 gives 270 / 360 * 4 = 3. Longitude 180 gives n itself, one past the
    // last tile number.
    return (longitude + 180.0f) / 360.0f * TileCount(zoom);
}

float TileFy(float latitude, std::int32_t zoom) {
    const float phi = latitude * kTileDegToRad;
    // At the equator the logarithm is 0, so the result is half of n: 2 at zoom 2. Northern
    // latitudes give smaller values.
    return (1.0f - Log(Tan(phi) + 1.0f / Cos(phi)) / kTilePi) / 2.0f * TileCount(zoom);
}

// floor() as a 32-bit integer without undefined conversions.
std::int32_t FloorToInt32(float value) {
    if (std::isnan(value)) return 0;
    const float f = std::floor(value);
    // The bound is 2^31 because the largest int32 has no exact float; a value equal to it would
    // already overflow the cast.
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (f < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement is never scanned again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

TileCoords LatLonToTileCoords(float latitude, float longitude, std::int32_t zoom) {
    return {FloorToInt32(TileFx(longitude, zoom)), FloorToInt32(TileFy(latitude, zoom))};
}

Vec2 LatLonToPixel(float latitude, float longitude, std::int32_t zoom, std::int32_t tileSize) {
    const auto size = static_cast<float>(tileSize);
    return {TileFx(longitude, zoom) * size, TileFy(latitude, zoom) * size};
}

Vec2 LatLonToTileRelativePixelPosition(float latitude, float longitude, std::int32_t zoom, std::int32_t tileSize) {
    const Vec2 p = LatLonToPixel(latitude, longitude, zoom, tileSize);
    const TileCoords t = LatLonToTileCoords(latitude, longitude, zoom);
    const auto size = static_cast<float>(tileSize);
    const auto half = static_cast<float>(tileSize / 2);
    const float x = p.x - (static_cast<float>(t.x) * size + half);
    // The tile's centre gives (0, -half), the same place TileOffset gives the centre cell: for 256
    // units, (0, -128).
    const float y = -(p.y - (static_cast<float>(t.y) * size + half)) - half;
    return {x, y};
}

Vec2 TileOffset(std::int32_t x, std::int32_t y, std::int32_t tilesX, std::int32_t tilesY, std::int32_t tileSize) {
    const std::int64_t size = tileSize;
    const std::int64_t offsetX = size * (std::int64_t{x} - tilesX / 2);
    // In a 4 x 7 grid of 256 units, column 0 and row 0 give x = 256 * (0 - 2) = -512 and y = 3 *
    // 256 - 128 = 640.
    const std::int64_t offsetY = (std::int64_t{tilesY / 2} - y) * size - tileSize / 2;
    return {static_cast<float>(offsetX), static_cast<float>(offsetY)};
}

std::string TileUrl(std::string_view urlTemplate, std::int64_t z, std::int64_t x, std::int64_t y) {
    std::string url(urlTemplate);
    ReplaceAll(url, "{z}", std::to_string(z));
    ReplaceAll(url, "{x}", std::to_string(x));
    ReplaceAll(url, "{y}", std::to_string(y));
    return url;
}

std::vector<GridTile> GridFetchOrder(TileCoords center, std::int32_t tilesX, std::int32_t tilesY, std::int32_t zoom,
                                     std::string_view urlTemplate) {
    std::vector<GridTile> tiles;
    if (tilesX <= 0 || tilesY <= 0) return tiles;
    tiles.reserve(static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY));
    for (std::int32_t x = 0; x < tilesX; ++x) {
        for (std::int32_t y = 0; y < tilesY; ++y) {
            GridTile tile;
            tile.column = x;
            tile.row = y;
            // Centre tile (10, 20) in a 4 x 7 grid covers tiles 8 to 11 across and 17 to 23 down.
            // The sum is 64-bit because a saturated centre would overflow 32 bits.
            tile.tileX = std::int64_t{center.x} + x - tilesX / 2;
            tile.tileY = std::int64_t{center.y} + y - tilesY / 2;
            tile.url = TileUrl(urlTemplate, zoom, tile.tileX, tile.tileY);
            tiles.push_back(std::move(tile));
        }
    }
    return tiles;
}

}  // namespace vesk
