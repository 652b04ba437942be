#pragma once
// The minimap's screen elements, in the top-right corner of a canvas:
// "Minimap" (with the Minimap component) holding a ring, the disc
// "minimap_parent" on which the dots lie, the user's mark at its centre and
// the needle "compass" (a red tab at the rim points north). None of them
// takes taps.
#include "platform/engine/scene.h"

namespace vesk {

class Minimap;

// A dot: a small round image, 14 units across, anchored at its parent's centre.
SceneObject& BuildMinimapDot(Scene& scene, SceneObject* parent);

// `offset`: where the minimap's top-right corner sits from the canvas's.
Minimap& BuildMinimap(Scene& scene, SceneObject& canvas, Vec2 offset = {-40, -40});

}  // namespace vesk
