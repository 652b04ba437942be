#pragma once
// Scene content of "Immersive": a small old-town square in 3D whose places
// are named after the seeded stories (touch one to open its story), the
// story card, the detail panel (immersive variant) and the way home.
#include "platform/engine/scene.h"

namespace vesk {

void BuildImmersiveScene(Scene& scene);

}  // namespace vesk
