/*
 * Fetches a grid of map tiles around a position and lays them out as UI images with a marker.
 * UpdateMap empties the container and starts FetchTiles, which starts one FetchTile routine per
 * tile and shows the results in grid order through slots they share. The fetch uses
 * centerTileCoords, so UpdateTileCoordinates has to run first when the position or zoom changed;
 * the periodic refresher does this step itself. isFetchingTiles keeps the refresher from starting
 * a second fetch, and interrupted_ makes it repeat one that deactivation cut off.
 */
#include "map/osm_map_grid.h"

#include <algorithm>
#include <chrono>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/net/http_cache.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "ui_kit/ui_factory.h"

namespace vesk {
namespace {

// Far more than any tile service allows one client.
constexpr int kMaxParallelRequests = 16;

}  // namespace

void OSMMapGrid::Start() {
    lastLatitude = latitude;
    lastLongitude = longitude;
}

void OSMMapGrid::OnDisable() {
    // Deactivation stops the routines: a fetch cut off here never ends by itself.
    if (isFetchingTiles) interrupted_ = true;
    isFetchingTiles = false;
    // The refresher routine is gone as well. Clearing its id lets StartPeriodicRefresh start a new
    // one after the object is active again.
    refresher_ = 0;
}

TileCoords OSMMapGrid::LatLonToTileCoords(float lat, float lon, std::int32_t zoom) {
    // The vesk:: prefix is required here and in the next two methods: without it the name would
    // find this member and call itself forever.
    return vesk::LatLonToTileCoords(lat, lon, zoom);
}

Vec2 OSMMapGrid::LatLonToPixel(float lat, float lon, std::int32_t zoom, std::int32_t tileSize) {
    return vesk::LatLonToPixel(lat, lon, zoom, tileSize);
}

Vec2 OSMMapGrid::LatLonToTileRelativePixelPosition(float lat, float lon, std::int32_t zoom, std::int32_t tileSize) {
    return vesk::LatLonToTileRelativePixelPosition(lat, lon, zoom, tileSize);
}

void OSMMapGrid::UpdateTileCoordinates() {
    centerTileCoords = LatLonToTileCoords(latitude, longitude, zoom);
}

void OSMMapGrid::UpdateMap() {
    if (mapContainer) {
        SceneObject& container = mapContainer->gameObject();
        std::vector<SceneObject*> children;
        for (const auto& child : container.children())
            if (!child->destroyed()) children.push_back(child.get());
        // Destroys from a copied list, so the walk does not depend on what Destroy does to the
        // container's children.
        for (SceneObject* child : children) scene().Destroy(*child);
    }
    StartRoutine(FetchTiles());
}

HttpRequest OSMMapGrid::TileRequest(const std::string& url) const {
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = url;
    if (!userAgent.empty()) request.headers.emplace_back("User-Agent", userAgent);
    // Converted to whole milliseconds, 10 becoming 10000. Zero or less leaves the request's
    // default timeout in place.
    if (requestTimeoutSeconds > 0)
        request.timeout = std::chrono::milliseconds(static_cast<long long>(requestTimeoutSeconds * 1000));
    return request;
}

Routine OSMMapGrid::FetchTiles() {
    isFetchingTiles = true;
    const std::vector<GridTile> tiles = GridFetchOrder(centerTileCoords, tilesX, tilesY, zoom, tileServerUrl);
    auto slots = std::make_shared<Slots>(tiles.size());
    const Slots* results = slots.get();
    // A setting below 1 counts as 1; a window of 0 would request nothing and the loop below would
    // wait forever.
    const std::size_t window = static_cast<std::size_t>(std::clamp(maxParallelRequests, 1, kMaxParallelRequests));

    // Requests go out in grid order, at most `window` ahead of the tiles shown.
    std::size_t requested = 0;
    std::size_t shown = 0;
    // With a window of 6, tiles 0 to 5 go out at first and tile 6 follows once tile 0 has been
    // dealt with. A slow tile 0 thus holds back later requests even when 1 to 5 are in.
    auto topUp = [&] {
        for (; requested < tiles.size() && requested < shown + window; ++requested)
            StartRoutine(FetchTile(TileRequest(tiles[requested].url), slots, requested));
    };
    topUp();
    while (shown < tiles.size()) {
        if (!(*results)[shown].done) {
            const std::size_t waitingFor = shown;
            WaitUntil arrived([results, waitingFor] { return (*results)[waitingFor].done; });
            co_await arrived;
        }
        // Every tile that is in by now, in order.
        for (; shown < tiles.size() && (*results)[shown].done; ++shown, topUp()) {
            const GridTile& tile = tiles[shown];
            TextureDownload result = std::move((*slots)[shown].result);
            if (result.ok && result.texture) {
                engine().log().Info("Successfully fetched tile at " + tile.url);
                CreateTile(std::move(result.texture), tile.column, tile.row);
            } else if (result.ok) {
                engine().log().Warning("Texture is null for URL: " + tile.url);
            } else {
                engine().log().Error("Error fetching tile at " + tile.url + ": " + result.error);
            }
        }
    }
    AdjustMapContainerSize();
    CreateCircleMarker();
    // Cleared last, so the refresher cannot start another grid before this one is sized and has
    // its marker.
    isFetchingTiles = false;
}

// Holds its own share of the slots, so they stay valid even if FetchTiles ends first. done is set
// after the result because FetchTiles takes the result as soon as it sees the flag.
Routine OSMMapGrid::FetchTile(HttpRequest request, std::shared_ptr<Slots> slots, std::size_t index) {
    TextureDownload download;
    co_await DownloadTexture(std::move(request), tileCache.get(), &download);
    (*slots)[index].result = std::move(download);
    (*slots)[index].done = true;
}

// x and y are the column and row within the grid, not the service's tile numbers.
void OSMMapGrid::CreateTile(TexturePtr texture, std::int32_t x, std::int32_t y) {
    if (!mapContainer) return;
    const Vec2 offset = TileOffset(x, y, tilesX, tilesY, tileSize);
    const auto size = static_cast<float>(tileSize);
    SceneObject& tile = ui::CreateRect(scene(), mapContainer->gameObject(), "Tile", offset, {size, size});
    auto& image = tile.AddComponent<RawImage>();
    image.texture = std::move(texture);
    image.raycastTarget = false;
}

void OSMMapGrid::AdjustMapContainerSize() {
    if (!mapContainer) return;
    // The default grid gives 1024 x 1792. The products are formed in 64 bits so that large
    // settings do not overflow.
    mapContainer->SetSizeWithCurrentAnchors(0, static_cast<float>(std::int64_t{tileSize} * tilesX));
    mapContainer->SetSizeWithCurrentAnchors(1, static_cast<float>(std::int64_t{tilesY} * tileSize));
    mapContainer->anchoredPosition = {0, 0};
}

void OSMMapGrid::CreateCircleMarker() {
    if (!circleSprite) {
        engine().log().Error("Circle Sprite is not assigned.");
        return;
    }
    if (!mapContainer) return;
    const auto size = static_cast<float>(tileSize / 8);
    // This offset is relative to the tile that holds the position, so it fits the grid only while
    // centerTileCoords is that tile.
    const Vec2 offset = LatLonToTileRelativePixelPosition(latitude, longitude, zoom, tileSize);
    UIImage& marker = ui::CreatePanel(scene(), mapContainer->gameObject(), "Marker", Vec4(1), offset, {size, size});
    marker.sprite = circleSprite;
    marker.raycastTarget = false;
}

void OSMMapGrid::StartPeriodicRefresh() {
    if (refresher_ == 0) refresher_ = StartRoutine(UpdateMapPeriodically());
}

void OSMMapGrid::StopPeriodicRefresh() {
    if (refresher_ != 0) StopRoutine(refresher_);
    refresher_ = 0;
}

Routine OSMMapGrid::UpdateMapPeriodically() {
    while (true) {
        co_await WaitForSeconds(updateInterval);
        // Start copies the position but not the zoom. With the defaults (zoom 18, lastZoom 0) the
        // first check therefore counts as moved and draws the first grid.
        const bool moved = latitude != lastLatitude || longitude != lastLongitude || zoom != lastZoom;
        // The last values are untouched while a fetch runs, so a move made meanwhile still shows
        // as a difference at a later check.
        if ((moved || interrupted_) && !isFetchingTiles) {
            interrupted_ = false;
            lastLatitude = latitude;
            lastLongitude = longitude;
            lastZoom = zoom;
            centerTileCoords = LatLonToTileCoords(lastLatitude, lastLongitude, lastZoom);
            UpdateMap();
        }
    }
}

}  // namespace vesk
