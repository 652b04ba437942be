#pragma once
// A live street map as a grid of raster tiles from a slippy-map tile
// service, with a round marker on the configured position. Self-contained:
// a scene sets the fields and calls UpdateTileCoordinates and UpdateMap, or
// starts the periodic refresher.
//
// A grid fetch keeps the order a one-at-a-time fetch shows: tiles are
// created and logged column by column, top row first, a failed tile leaves a
// gap, and the container is sized and the marker placed after the last
// tile. Underneath, up to `maxParallelRequests` tile requests are in flight
// at once (as a browser fetches from one host), and a tile cache answers
// tiles it still holds fresh; a tile's picture is decoded off the frame loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/slippy_tiles.h"
#include "platform/engine/component.h"
#include "platform/engine/image.h"
#include "platform/media/texture_download.h"

namespace vesk {

class HttpCache;
class RectTransform;

class OSMMapGrid : public Component {
public:
    RectTransform* mapContainer = nullptr;  // parent of the tiles and the marker; resized to the grid
    std::int32_t zoom = 18;
    float latitude = 44.42595f;
    float longitude = 8.86277f;
    std::int32_t tilesX = 4;
    std::int32_t tilesY = 7;
    std::int32_t tileSize = 256;  // UI units
    TexturePtr circleSprite;      // the marker's picture; without it no marker
    std::string tileServerUrl;    // template with "{z}", "{x}", "{y}"
    TileCoords centerTileCoords{0, 0};
    float lastLatitude = 0;
    float lastLongitude = 0;
    std::int32_t lastZoom = 0;
    float updateInterval = 0.4f;  // seconds between the refresher's checks
    bool isFetchingTiles = false;

    // --- how tiles are fetched (the deployment's choice) ---
    std::string userAgent;  // sent with every tile request when set
    // Tile requests in flight at once; 1 fetches one tile after the other.
    int maxParallelRequests = 1;
    std::shared_ptr<HttpCache> tileCache;  // null: every tile from the network
    double requestTimeoutSeconds = 10;     // a tile that takes longer fails

    void UpdateTileCoordinates();
    // Empties the container and starts a grid fetch (also while one runs: both then add tiles).
    void UpdateMap();

    static TileCoords LatLonToTileCoords(float lat, float lon, std::int32_t zoom);
    static Vec2 LatLonToPixel(float lat, float lon, std::int32_t zoom, std::int32_t tileSize);
    static Vec2 LatLonToTileRelativePixelPosition(float lat, float lon, std::int32_t zoom, std::int32_t tileSize);

    void CreateTile(TexturePtr texture, std::int32_t x, std::int32_t y);
    void AdjustMapContainerSize();
    void CreateCircleMarker();

    // The refresher: every updateInterval seconds, when the position or the
    // zoom differs from the last refresh and no fetch runs, refreshes around
    // the current position. Runs until stopped or the object is deactivated.
    void StartPeriodicRefresh();
    void StopPeriodicRefresh();
    bool refreshing() const { return refresher_ != 0; }

protected:
    void Start() override;
    void OnDisable() override;

private:
    struct Slot {
        TextureDownload result;
        bool done = false;
    };
    using Slots = std::vector<Slot>;

    Routine FetchTiles();
    Routine FetchTile(HttpRequest request, std::shared_ptr<Slots> slots, std::size_t index);
    Routine UpdateMapPeriodically();
    HttpRequest TileRequest(const std::string& url) const;

    std::uint64_t refresher_ = 0;
    bool interrupted_ = false;  // a fetch was cut off by deactivation: the next check refreshes
};

}  // namespace vesk
