/*
 * Drives the outdoor scene through its four scenarios: presses, toggles and messages arrive by
 * name or state, are passed to the scene controller, and may then switch the scenario. The usual
 * round is A, B when the create toggle goes on, C once a tap has placed the tool, D after hosting,
 * and A again after saving. Both the per-frame work and the meaning of Back depend on
 * currentScenario.
 */
#include "outdoor/outdoor_app_controller.h"

#include "ar_stories/minimap.h"
#include "outdoor/outdoor_scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace vesk {

ARSceneEventLists& OutdoorAppController::sceneEvents() const {
    return OutdoorSceneController::Events(engine());
}

void OutdoorAppController::Update() {
    if (OutdoorSceneController* s = outdoorSceneController) {
        s->CheckGeospatialFeature();
        if (currentScenario == ScenarioType::A) s->CheckLocalization();
        // Taps are read in B alone. Once the tool is down and C begins, a touch that drags it is
        // not taken for a new placement, which would destroy the tool and put down another.
        if (currentScenario == ScenarioType::B) s->HandleTouchInput();
        s->UpdateInfoPanel();
    }
    // Kept outside the check above, so the minimap advances in every scenario and needs no scene
    // controller.
    if (minimap) minimap->UpdateMinimap();
}

void OutdoorAppController::ScenarioA() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::Localizing);
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->SnackBar, true);
    OutdoorSceneController::SetVisibility(s->ARViewCanvas, true);
    OutdoorSceneController::SetVisibility(s->inf, false);
    OutdoorSceneController::SetVisibility(s->PlaneToggle, true);
    // With the create toggle still on, this reports "CreateToggle" off, whose
    // handler enters A once more before this entry goes on.
    s->OnPlaneToggled(false);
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
    // Hosting is offered from here on because C is entered after the tap has put down a tool whose
    // position can be hosted.
    OutdoorSceneController::SetVisibility(s->HostButton, true);
}

void OutdoorAppController::ScenarioD() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::ChoosingNode);
    // The group call comes before the single button, so the button ends up visible whatever the
    // group covers.
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->KGSettingButton, true);
}

void OutdoorAppController::HandleButtonPress(const std::string& buttonName) {
    AcknowledgePress(buttonName);
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    if (buttonName == "HostButton") {
        // Hosting comes before D: it fills the GeoAnchor fields that OnSaveKGClicked later writes
        // into the chosen story.
        s->OnHostClicked();
        SetScenario(ScenarioType::D);
    } else if (buttonName == "KGSettingButton") {
        s->OnKGSettingButtonClicked();
    } else if (buttonName == "SaveKGButton") {
        s->OnSaveKGClicked();
        // Not cancelled by anything: a Back during the second still leaves it pending.
        StartRoutine(SwitchScenarioAfterDelay(ScenarioType::A, kReturnToBrowsingDelay));
    } else if (buttonName == "BackButton") {
        s->OnBackClicked();
        // Back leaves the scene from A; from B, C or D it abandons the step and returns to
        // browsing.
        if (currentScenario == ScenarioType::A)
            engine().scenes().LoadScene("Home");
        else
            SetScenario(ScenarioType::A);
    } else if (buttonName == "HotspotCloseButton") {
        s->OnCloseHotspotBoxClicked();
    } else if (buttonName == "HotspotReadMoreButton") {
        s->OnReadMoreClicked();
    }
}

void OutdoorAppController::HandleToggleChanged(const std::string& toggleName, bool value) {
    AcknowledgePress(toggleName);
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    if (toggleName == "PlaceToggle") {
        s->OnPlaceToggled(value);
    } else if (toggleName == "StoryToggle") {
        s->OnStoryToggled(value);
    } else if (toggleName == "CreateToggle") {
        // Sets the plane visibility flag that HandleTouchInput requires, so taps already count
        // when B begins.
        s->OnPlaneToggled(value);
        SetScenario(value ? ScenarioType::B : ScenarioType::A);
    }
}

void OutdoorAppController::HandleScenarioChanged(SnackbarState stateName) {
    LogState(stateName);
    OutdoorSceneController* s = outdoorSceneController;
    // The other states are logged and go no further; MovingAnchor is raised by
    // PerformAnchorHitTest after the tool and marker are placed.
    if (!s || stateName != SnackbarState::MovingAnchor) return;
    s->SnackbarTextUpdate(SnackbarState::MovingAnchor);
    SetScenario(ScenarioType::C);
}

}  // namespace vesk
