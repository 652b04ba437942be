#pragma once
// The "Outdoor" scene: the AR rig (with the Earth manager), the scene
// controller "OutdoorController" with its story client, the scenario
// controller "OutdoorAppController", and the screen: the back button, the
// minimap, the overlay "ARViewCanvas" shown while browsing (the accuracy
// readout "InfoPanel" with "InfoText"), the snackbar, the plane
// toggle with its hint, the host and story-choice buttons, the panel of the
// two list toggles, the node list with its save button, the hotspot info box
// and the story tab.
#include "platform/engine/scene.h"

namespace vesk {

inline constexpr const char* kOutdoorSceneName = "Outdoor";

void BuildOutdoorScene(Scene& scene);

}  // namespace vesk
