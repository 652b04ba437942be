#pragma once
// The map scene's street-map layer: a live tile grid (OSMMapGrid) around the
// map's current position, shown in place of the prepared map while its
// toggle is on. While shown, the grid follows the position (the user's, or a
// place searched) and the zoom buttons; the grid's refresher fetches anew
// when either changes. The stories' markers lie over the tiles, grouped
// where they would overlap as on the map; a tap opens the story (the next
// one at that spot on each further tap).
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class InteractiveMap;
class OSMMapGrid;
class RectTransform;

class StreetMapLayer : public Component {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 19;

    InteractiveMap* map = nullptr;
    OSMMapGrid* grid = nullptr;
    RectTransform* markerLayer = nullptr;  // over the tiles, in their frame (optional)

    // Offset of a place from the tile container's centre in the grid as it
    // stands (its centre tile, zoom and tile size).
    Vec2 PlaceOffset(float latitude, float longitude) const;

    void ZoomIn();
    void ZoomOut();

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Follow();
    void PlaceStoryMarkers();
    std::uint64_t markersBuilt_ = 0;
    std::int32_t markerZoom_ = -1, markerTileX_ = 0, markerTileY_ = 0;
};

}  // namespace vesk
