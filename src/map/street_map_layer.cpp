/*
 * Keeps a tile grid on the map's position and lays tappable story markers over it. Each frame the
 * map's latitude and longitude are copied to the grid first; then the markers are rebuilt if the
 * map's marker count, the grid's zoom or its centre tile differs from the values remembered at the
 * last build. The zoom buttons change only the grid's zoom, so the markers catch up in a later
 * Update.
 */
#include "map/street_map_layer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "map/interactive_map.h"
#include "map/osm_map_grid.h"
#include "map/slippy_tiles.h"
#include "map/story_markers.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_rect.h"
#include "shell/phone_haptic.h"
#include "story_view/story_detail_panel.h"
#include "ui_kit/ui_factory.h"

namespace vesk {

void StreetMapLayer::OnEnable() {
    if (!grid) return;
    if (grid->tileServerUrl.empty()) {
        engine().log().Warning("Street map: the deployment configuration names no tile service (map_tile_url)");
        return;
    }
    // The place is copied before the refresh starts, so the grid does not begin from an older
    // position.
    Follow();
    grid->StartPeriodicRefresh();
}

void StreetMapLayer::Update() {
    Follow();
    PlaceStoryMarkers();
}

Vec2 StreetMapLayer::PlaceOffset(float latitude, float longitude) const {
    if (!grid) return Vec2(0);
    // The centre tile's centre lies half a tile below the container's centre.
    const std::int32_t ts = grid->tileSize;
    // Pixel y grows downwards and canvas y upwards, hence the sign change below. With 256-pixel
    // tiles and centre tile (10, 20), the centre is pixel (2688, 5248); a place at (2788, 5148)
    // lies 100 right and 100 up of it, which gives (100, -28) once the half tile of 128 is taken
    // off.
    const Vec2 p = LatLonToPixel(latitude, longitude, grid->zoom, ts);
    const float h = static_cast<float>(ts / 2);
    const Vec2 centre{static_cast<float>(grid->centerTileCoords.x) * static_cast<float>(ts) + h,
                      static_cast<float>(grid->centerTileCoords.y) * static_cast<float>(ts) + h};
    return {p.x - centre.x, -(p.y - centre.y) - h};
}

void StreetMapLayer::PlaceStoryMarkers() {
    if (!grid || !map || !markerLayer) return;
    // Built again when the stories or the grid's place or zoom change.
    if (map->markersBuilt() == markersBuilt_ && grid->zoom == markerZoom_ && grid->centerTileCoords.x == markerTileX_ &&
        grid->centerTileCoords.y == markerTileY_)
        return;
    // Remembered before any marker is made, so a build that ends with no markers is not repeated
    // every frame.
    markersBuilt_ = map->markersBuilt();
    markerZoom_ = grid->zoom;
    markerTileX_ = grid->centerTileCoords.x;
    markerTileY_ = grid->centerTileCoords.y;
    SceneObject& layer = markerLayer->gameObject();
    // Collected first, so that destroying a child cannot disturb the walk over the list. Children
    // already destroyed may still be listed and are passed over.
    std::vector<SceneObject*> old;
    for (const auto& child : layer.children())
        if (!child->destroyed()) old.push_back(child.get());
    for (SceneObject* child : old) scene().Destroy(*child);
    const float size = map->MarkerSize();
    const Vec2 reach{static_cast<float>(grid->tileSize * grid->tilesX) / 2,
                     static_cast<float>(grid->tileSize * grid->tilesY) / 2};
    std::vector<Vec2> positions;
    for (const Story& story : map->stories) positions.push_back(PlaceOffset(story.Latitude, story.Longitude));
    // The positions are in the order of `map->stories`, so a group's member numbers are also
    // indexes into the stories.
    for (const MarkerGroup& group : GroupMarkers(positions, size / 2)) {
        // Only where the grid has tiles (its centre lies half a tile down).
        const Vec2 p = group.position + Vec2(0, static_cast<float>(grid->tileSize / 2));
        // With 3 by 3 tiles of 256 the reach is 384: a group at y = -500 shifts to -372 and stays,
        // one at y = 300 shifts to 428 and is left out.
        if (std::abs(p.x) > reach.x || std::abs(p.y) > reach.y) continue;
        const Story& first = map->stories[group.members.front()];
        UIImage& marker =
            ui::CreatePanel(scene(), layer, "StreetStoryMarker_" + first.Title, Vec4(1), group.position, {size, size});
        marker.sprite = first.markerPicture ? first.markerPicture : map->storySprite;
        AddMarkerCount(scene(), marker.gameObject(), size, group.members.size());
        // The handler owns copies of the stories, so a tap does not depend on what `map->stories`
        // holds by then.
        std::vector<Story> cluster;
        for (std::size_t member : group.members) cluster.push_back(map->stories[member]);
        auto& button = marker.gameObject().AddComponent<Button>();
        button.targetGraphic = &marker;
        // The map's cards belong to the map view, hidden while the street map
        // shows: a tap opens the story's panel.
        button.onClick.AddListener(lifetime(),
                                   [m = map, cluster = std::move(cluster), next = std::make_shared<std::size_t>(0)] {
                                       // A group has at least one member, so the remainder is
                                       // defined. Three stories open as 0, 1, 2, 0; the counter is
                                       // shared by copies of the handler and starts again at 0
                                       // when the markers are rebuilt.
                                       const Story& story = cluster[*next % cluster.size()];
                                       *next = (*next + 1) % cluster.size();
                                       if (m->panel) m->panel->FillMediaLists(story);
                                       m->OnReadMoreClicked(story);
                                   });
    }
}

void StreetMapLayer::Follow() {
    if (!grid || !map) return;
    grid->latitude = map->latitude;
    grid->longitude = map->longitude;
}

void StreetMapLayer::ZoomIn() {
    PhoneHaptic::Vibrate(engine(), 10);
    // At kMaxZoom the value stays 19, and an unchanged zoom causes no marker rebuild. The phone
    // vibrates all the same.
    if (grid) grid->zoom = std::clamp(grid->zoom + 1, kMinZoom, kMaxZoom);
}

void StreetMapLayer::ZoomOut() {
    PhoneHaptic::Vibrate(engine(), 10);
    if (grid) grid->zoom = std::clamp(grid->zoom - 1, kMinZoom, kMaxZoom);
}

}  // namespace vesk
