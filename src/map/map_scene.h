#pragma once
// Scene content of "Map": the prepared map with its markers in a view that
// drags, the story card, the detail panel (map variant), the place search,
// "my position", and the street-map layer (a live tile grid) behind a toggle.
#include "platform/engine/scene.h"

namespace vesk {

void BuildMapScene(Scene& scene);

}  // namespace vesk
