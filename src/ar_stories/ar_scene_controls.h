#pragma once
// The screen elements both AR scenes give the visitor and the curator around
// their scene controller: the snackbar bar "SnackBar" with its text manager,
// the plane toggle "PlaneToggle" with its hint ("PlusIcon", and "PlusIconText":
// a dark card holding the words "PlusIconTextLabel"; hidden while the toggle
// is, see plane_toggle_hint.h) at the bottom left, the
// panel "KGSettingPanel" with the two list toggles
// "PlaceToggle" and "StoryToggle" below the back button, and the buttons of
// the action slot at the bottom right that the curator's steps take in turn.
#include <functional>
#include <string>

#include "ar_stories/ar_scene_events.h"
#include "platform/ar/ar_rig.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace vesk {

class Button;
class KGSceneController;
class Minimap;
class SnackbarTextManager;
class Toggle;

// What an AR scene starts with, in this order: the AR rig, the router of
// taps on 3D objects, the canvas, the hotspots' titles "HotspotTitles" (first
// on the canvas, so every control draws over them), the Back button
// "BackButton" and the minimap.
struct ARSceneFrame {
    ARRig rig;
    SceneObject* canvas = nullptr;
    SceneObject* titles = nullptr;
    Button* back = nullptr;
    Minimap* minimap = nullptr;
};
ARSceneFrame BuildARSceneFrame(Scene& scene);

// The controls of an AR scene as its scene controller holds them, by the
// names of the scene's objects. BuildARSceneControls makes the shared ones;
// the scene sets the buttons it builds itself (a scene without one leaves it
// null: the outdoor scene has no Ok button).
struct ARSceneControls {
    SceneObject* SnackBar = nullptr;
    SnackbarTextManager* snackbar = nullptr;  // on SnackBar
    SceneObject* PlaneToggle = nullptr;       // reported as "CreateToggle"
    SceneObject* PlusIcon = nullptr;
    SceneObject* PlusIconText = nullptr;
    SceneObject* KGSettingPanel = nullptr;
    SceneObject* PlaceToggle = nullptr;
    SceneObject* StoryToggle = nullptr;
    SceneObject* HostButton = nullptr;
    SceneObject* KGSettingButton = nullptr;
    SceneObject* OkButton = nullptr;
    // Set by the scene.
    SceneObject* BackButton = nullptr;
    SceneObject* HotspotCloseButton = nullptr;
    SceneObject* HotspotReadMoreButton = nullptr;
};

// The shared controls, then the action slot's Host, Ok (with `withOkButton`)
// and "Choose story" buttons, in that order.
ARSceneControls BuildARSceneControls(Scene& scene, SceneObject& canvas, bool withOkButton);

// Every button and toggle of `controls` (and the node list's save button)
// reports its presses, for as long as `owner` lives: a button to `pressed`,
// a toggle to `toggled` with its new value. A control the scene lacks is
// skipped.
void WireARControls(const ARSceneControls& controls, SceneObject* saveButton, LifetimeToken owner,
                    std::function<void(ARControl)> pressed, std::function<void(ARControl, bool)> toggled);

// A button in the action slot, above the snackbar at the bottom right.
Button& BuildActionButton(Scene& scene, SceneObject& canvas, const std::string& name, const std::string& caption);

// The node list's save button ("Save") just above the action slot.
void PlaceSaveButtonAboveActions(KGSceneController& controller);

// The node list's scroll view from just below the list toggles' panel down to
// just above the save button: a long list scrolls there instead of running
// behind the action buttons and off the screen.
void PlaceNodeListBetweenPanelAndActions(KGSceneController& controller);

}  // namespace vesk
