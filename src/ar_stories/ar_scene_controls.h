#pragma once
// The screen elements both AR scenes give the visitor and the curator around
// their scene controller: the snackbar bar "SnackBar" with its text manager,
// the plane toggle "PlaneToggle" with its hint ("PlusIcon", and "PlusIconText":
// a dark card holding the words "PlusIconTextLabel"; hidden while the toggle
// is, see plane_toggle_hint.h) at the bottom left, the
// panel "KGSettingPanel" with the two list toggles
// "PlaceToggle" and "StoryToggle" below the back button, and the buttons of
// the action slot at the bottom right that the curator's steps take in turn.
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace vesk {

class Button;
class KGSceneController;
class SnackbarTextManager;
class Toggle;

struct ARSceneControls {
    SceneObject* snackBar = nullptr;
    SnackbarTextManager* snackbar = nullptr;
    Toggle* planeToggle = nullptr;
    SceneObject* plusIcon = nullptr;
    SceneObject* plusIconText = nullptr;
    SceneObject* kgSettingPanel = nullptr;
    Toggle* placeToggle = nullptr;
    Toggle* storyToggle = nullptr;
};

ARSceneControls BuildARSceneControls(Scene& scene, SceneObject& canvas);

// A button in the action slot, above the snackbar at the bottom right.
Button& BuildActionButton(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption);

// The node list's save button ("Save") just above the action slot.
void PlaceSaveButtonAboveActions(KGSceneController& controller);

}  // namespace vesk
