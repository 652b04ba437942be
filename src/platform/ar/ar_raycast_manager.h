#pragma once
// Raycasts against what the AR framework tracks: from a screen point through
// the AR camera, or along a world ray. Hits come back in world space,
// nearest first.
#include <vector>

#include "platform/ar/ar_types.h"
#include "platform/engine/component.h"

namespace vesk {

class ARSessionOrigin;

class ARRaycastManager : public Component {
public:
    ARSessionOrigin* sessionOrigin = nullptr;

    // Fills `hits` (cleared first); true when there is at least one.
    bool Raycast(Vec2 screenPoint, std::vector<ARRaycastHit>& hits,
                 TrackableType types = TrackableType::AllTypes) const;
    bool Raycast(const Ray& worldRay, std::vector<ARRaycastHit>& hits,
                 TrackableType types = TrackableType::AllTypes) const;
};

}  // namespace vesk
