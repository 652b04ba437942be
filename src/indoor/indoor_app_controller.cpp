/*
 * Decides what the indoor scene does next, while IndoorSceneController carries it out. Each update
 * runs the work of the current scenario; button presses and the plane toggle move between
 * scenarios. The scene controller's messages come back through HandleScenarioChanged, which turns
 * them into snackbar texts and shown or hidden buttons.
 */
#include "indoor/indoor_app_controller.h"

#include "indoor/indoor_scene_controller.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace vesk {

// The event lists are looked up through the engine, not through indoorSceneController, so this
// works while that pointer is still null.
ARSceneEventLists& IndoorAppController::sceneEvents() const {
    return IndoorSceneController::Events(engine());
}

void IndoorAppController::UpdateScenario() {
    IndoorSceneController* scene = indoorSceneController;
    if (scene) {
        if (currentScenario == ScenarioType::A) {
            scene->ResolveCloudAnchors();
        } else if (currentScenario == ScenarioType::B) {
            scene->PerformHitTestAndPlaceAnchor();
            // HostingCloudAnchors sets fineQuality once the map quality reaches its threshold.
            // From then on the camera hints stop and the host button's message stays, until
            // Restart clears the flag.
            if (!scene->fineQuality) scene->HostingCloudAnchors();
        }
    }
}

void IndoorAppController::ScenarioA() {
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    s->Restart();
    s->ButtonsVisibility(false);
    s->OnPlaneToggled(false);
    // This activates only the object. OnPlaneToggled(false) has just disabled the manager
    // component on it, which stays off until the toggle is switched on.
    if (s->planeManager) IndoorSceneController::SetVisibility(&s->planeManager->gameObject(), true);
    IndoorSceneController::SetVisibility(s->controls.SnackBar, true);
    // Placing an anchor hid this toggle (CloudAnchorHostingInstruction), so a new round has to
    // bring it back.
    IndoorSceneController::SetVisibility(s->controls.PlaneToggle, true);
    s->GetNearbyStoriesWithDelay();
}

void IndoorAppController::ScenarioD() {
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    IndoorSceneController::SetVisibility(s->controls.SnackBar, false);
    IndoorSceneController::SetVisibility(s->controls.KGSettingButton, true);
    // The move tool is gone after the first Ok, so another press would have nothing to act on.
    IndoorSceneController::SetVisibility(s->controls.OkButton, false);
}

ARSceneController* IndoorAppController::sceneController() const {
    return indoorSceneController;
}

void IndoorAppController::OnButtonPress(ARControl button) {
    IndoorSceneController& s = *indoorSceneController;
    switch (button) {
        case ARControl::HostButton:
            s.OnHostClicked();
            break;
        case ARControl::KGSettingButton:
            // The handler's body is empty; the visible effect comes from the loop below.
            s.OnKGSettingButtonClicked();
            // The panel opens with the nearby stories listed.
            for (SceneObject* o :
                 {s.controls.KGSettingPanel, s.controls.PlaceToggle, s.controls.StoryToggle, s.NodesToggleGroup})
                IndoorSceneController::SetVisibility(o, true);
            break;
        case ARControl::OkButton:
            // Goes first: it keeps the move tool's position as the hotspot position and then
            // destroys the tool, before D offers the story choice.
            s.OnOkButtonClicked();
            SetScenario(ScenarioType::D);
            break;
        default:  // the shared ones are the base's
            break;
    }
}

void IndoorAppController::OnToggleChanged(ARControl toggle, bool value) {
    if (toggle != ARControl::CreateToggle) return;
    indoorSceneController->OnPlaneToggled(value);
    // PerformHitTest switches the planes off itself once an anchor is placed, and B must then go
    // on to guide the camera around it.
    if (value) SetScenario(ScenarioType::B);  // switching planes off keeps the scenario
}

void IndoorAppController::HandleScenarioChanged(SnackbarState stateName) {
    LogState(stateName);
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    switch (stateName) {
        case SnackbarState::CreatingAnchor:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->controls.SnackBar, true);
            break;
        case SnackbarState::MovingAnchor:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->controls.HostButton, false);
            IndoorSceneController::SetVisibility(s->controls.OkButton, true);
            break;
        case SnackbarState::CloudAnchorHostingInstruction:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->controls.PlaneToggle, false);
            break;
        // Raised when the map quality is good enough, so the host button appears only then.
        case SnackbarState::HostingCloudAnchor:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->controls.HostButton, true);
            break;
        case SnackbarState::ARCoreErr:
            // The message names the state it found (the table keeps its placeholder).
            s->SnackbarTextUpdate(s->SessionErrorText());
            break;
        // Only the text changes here: after a failed hosting the host button stays as it was,
        // ready for another try.
        case SnackbarState::CloudAnchorHostingFailed:
        case SnackbarState::CameraClose:
        case SnackbarState::CameraFar:
        case SnackbarState::CameraTop:
        case SnackbarState::CameraAllSides:
            s->SnackbarTextUpdate(stateName);
            break;
        default:
            break;
    }
}

}  // namespace vesk
