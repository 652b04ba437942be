#include "map/street_map_layer.h"

#include <algorithm>

#include "map/interactive_map.h"
#include "map/osm_map_grid.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "shell/phone_haptic.h"

namespace vesk {

void StreetMapLayer::OnEnable() {
    if (!grid) return;
    if (grid->tileServerUrl.empty()) {
        engine().log().Warning("Street map: the deployment configuration names no tile service (map_tile_url)");
        return;
    }
    Follow();
    grid->StartPeriodicRefresh();
}

void StreetMapLayer::Update() {
    Follow();
}

void StreetMapLayer::Follow() {
    if (!grid || !map) return;
    grid->latitude = map->latitude;
    grid->longitude = map->longitude;
}

void StreetMapLayer::ZoomIn() {
    PhoneHaptic::Vibrate(engine(), 10);
    if (grid) grid->zoom = std::clamp(grid->zoom + 1, kMinZoom, kMaxZoom);
}

void StreetMapLayer::ZoomOut() {
    PhoneHaptic::Vibrate(engine(), 10);
    if (grid) grid->zoom = std::clamp(grid->zoom - 1, kMinZoom, kMaxZoom);
}

}  // namespace vesk
