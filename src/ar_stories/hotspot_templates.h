#pragma once
// The hotspot templates of the AR scenes (story and place), the node toggle
// of the node list and the move tool. Hotspots carry the scene tag "hotspot";
// the first child "kg_items" holds six connection icons and, last, the
// icons' hub.
#include "platform/engine/scene.h"

namespace vesk {

inline constexpr int kHotspotIconCount = 6;

SceneObject& BuildStoryHotspot(Scene& scene, SceneObject* parent);
SceneObject& BuildPlaceHotspot(Scene& scene, SceneObject* parent);

// A toggle of the node list: kNodeToggleHeight units high (a finger's height
// on the phone), anchored at the top of the list, its caption in the child
// "Label".
inline constexpr float kNodeToggleHeight = 100;
SceneObject& BuildNodeToggle(Scene& scene, SceneObject* parent);

// The move tool: "MoveTool" with the handles "XAxis" (red), "YAxis" (green)
// and "ZAxis" (blue) and a DragAxis.
SceneObject& BuildMoveTool(Scene& scene, SceneObject* parent);

// An anchor marker: a small upright cylinder whose first child (a ring,
// hidden) is shown once the anchor is hosted.
SceneObject& BuildAnchorMarker(Scene& scene, SceneObject* parent);

}  // namespace vesk
