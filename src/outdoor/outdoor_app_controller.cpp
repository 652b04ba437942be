/*
 * Moves the outdoor scene between its four scenarios and gives each its screen elements through
 * the scene controller. The plane toggle switches between A and B, the MovingAnchor message after
 * a tap on a plane leads to C, and the host button leads to D. Work done each frame depends on the
 * current scenario, with the geospatial check and the readout running in all of them.
 */
#include "outdoor/outdoor_app_controller.h"

#include "outdoor/outdoor_scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace vesk {

ARSceneEventLists& OutdoorAppController::sceneEvents() const {
    return OutdoorSceneController::Events(engine());
}

void OutdoorAppController::UpdateScenario() {
    if (OutdoorSceneController* s = outdoorSceneController) {
        s->CheckGeospatialFeature();
        if (currentScenario == ScenarioType::A) s->CheckLocalization();
        if (currentScenario == ScenarioType::B) s->HandleTouchInput();
        // Comes last so that in A the readout shows the pose sampled in this same frame; in the
        // other scenarios it works from the last sample taken.
        s->UpdateInfoPanel();
    }
}

void OutdoorAppController::ScenarioA() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::Localizing);
    // This hides the plane toggle along with the other buttons, so the toggle has to be shown
    // again afterwards.
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->controls.SnackBar, true);
    OutdoorSceneController::SetVisibility(s->ARViewCanvas, true);
    OutdoorSceneController::SetVisibility(s->inf, false);
    OutdoorSceneController::SetVisibility(s->controls.PlaneToggle, true);
    // With the create toggle still on, this reports "CreateToggle" off, whose
    // handler enters A once more before this entry goes on.
    s->OnPlaneToggled(false);
    // The restart destroys the hotspots and clears the waiting stories and `storiesReceived`, so
    // it must come before stories are requested again.
    s->RestartAR();
    s->GetNearbyStoriesWithDelay();
}

void OutdoorAppController::ScenarioB() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::CreatingAnchor);
    OutdoorSceneController::SetVisibility(s->ARViewCanvas, false);
}

void OutdoorAppController::ScenarioC() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    OutdoorSceneController::SetVisibility(s->inf, false);
    // The button was hidden on entering A and appears only now that a move tool is there to host;
    // D hides it again.
    OutdoorSceneController::SetVisibility(s->controls.HostButton, true);
}

void OutdoorAppController::ScenarioD() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::ChoosingNode);
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->controls.KGSettingButton, true);
}

ARSceneController* OutdoorAppController::sceneController() const {
    return outdoorSceneController;
}

void OutdoorAppController::OnButtonPress(ARControl button) {
    OutdoorSceneController& s = *outdoorSceneController;
    if (button == ARControl::HostButton) {
        // Hosting comes before the change to D because it stores the coordinates and identifier
        // that the save in D writes into the story.
        s.OnHostClicked();
        SetScenario(ScenarioType::D);
    } else if (button == ARControl::KGSettingButton) {
        s.OnKGSettingButtonClicked();
        // The panel opens with the nearby stories listed.
        if (s.controls.KGSettingPanel && s.controls.KGSettingPanel->activeSelf())
            OutdoorSceneController::SetVisibility(s.NodesToggleGroup, true);
    }
}

// The save hides the node list before its request goes out, so a failure has to bring the list
// back.
void OutdoorAppController::OnSaveFailed() {
    // The list to save from again.
    OutdoorSceneController::SetVisibility(outdoorSceneController->NodesToggleGroup, true);
}

void OutdoorAppController::OnToggleChanged(ARControl toggle, bool value) {
    if (toggle != ARControl::CreateToggle) return;
    // Sets the plane visibility that B needs before it accepts a tap. The call sets the toggle to
    // the value it already has, so no second report follows.
    outdoorSceneController->OnPlaneToggled(value);
    SetScenario(value ? ScenarioType::B : ScenarioType::A);
}

void OutdoorAppController::HandleScenarioChanged(SnackbarState stateName) {
    LogState(stateName);
    OutdoorSceneController* s = outdoorSceneController;
    // Other states are logged and change nothing here.
    if (!s || stateName != SnackbarState::MovingAnchor) return;
    s->SnackbarTextUpdate(SnackbarState::MovingAnchor);
    SetScenario(ScenarioType::C);
}

}  // namespace vesk
