#pragma once
// Story markers as a phone shows them: at least 48 density-independent
// pixels across whatever the window's size, and markers that would overlap
// drawn as one with the number of stories it stands for.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/math.h"

namespace vesk {

class Engine;
class RectTransform;
class Scene;
class SceneObject;
class UIImage;

// A phone 1080 pixels wide at 420 dpi is 411 density-independent pixels
// across; the window shows such a phone at any size.
inline constexpr float kPhoneWidthDp = 411;
inline constexpr float kMinMarkerDp = 48;

// Canvas units of `dp` density-independent pixels on the phone screen the
// window shows, for an element under `rect`'s canvas.
float PhoneDpToCanvasUnits(const RectTransform& rect, Vec2 screenSize, float dp);

// Markers grouped by place, in order: each position joins the first group
// whose first position lies within `distance`; a group sits at its first
// member's place (the newest story's, as the server lists them).
struct MarkerGroup {
    Vec2 position{0};
    std::vector<std::size_t> members;
};
std::vector<MarkerGroup> GroupMarkers(const std::vector<Vec2>& positions, float distance);

// Puts a round badge with `count` at the top-right of a marker (count > 1).
void AddMarkerCount(Scene& scene, SceneObject& marker, float markerSize, std::size_t count);

// A round marker without a picture: `fill` in a dark ring.
UIImage& CreateRoundMarker(Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, float size,
                           Vec4 fill);

}  // namespace vesk
