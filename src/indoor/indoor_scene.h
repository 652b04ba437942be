#pragma once
// The "Indoor" scene: the AR rig, the scene controller "IndoorController"
// with its story client, the scenario controller "IndoorAppController", and
// the screen: the back button, the minimap, the snackbar, the plane toggle
// with its hint, the host, Ok and story-choice buttons, the panel of the two
// list toggles, the node list with its save button, the hotspot info box and
// the story tab.
#include "platform/engine/scene.h"

namespace vesk {

inline constexpr const char* kIndoorSceneName = "Indoor";

void BuildIndoorScene(Scene& scene);

}  // namespace vesk
