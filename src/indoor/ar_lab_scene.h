#pragma once
// The "ARLab" developer scene (opened from the Settings scene's developer
// tools): the node table of the stories around the simulated position, one
// hotspot per story on a line in front of the camera, the hotspot info box,
// the story tab, the node list and a move tool.
#include "platform/engine/scene.h"

namespace vesk {

inline constexpr const char* kARLabSceneName = "ARLab";

void BuildARLabScene(Scene& scene);

}  // namespace vesk
