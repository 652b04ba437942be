#pragma once
// The map scene's street-map layer: a live tile grid (OSMMapGrid) around the
// map's current position, shown in place of the prepared map while its
// toggle is on. While shown, the grid follows the position (the user's, or a
// place searched) and the zoom buttons; the grid's refresher fetches anew
// when either changes.
#include "platform/engine/component.h"

namespace vesk {

class InteractiveMap;
class OSMMapGrid;

class StreetMapLayer : public Component {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 19;

    InteractiveMap* map = nullptr;
    OSMMapGrid* grid = nullptr;

    void ZoomIn();
    void ZoomOut();

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Follow();
};

}  // namespace vesk
