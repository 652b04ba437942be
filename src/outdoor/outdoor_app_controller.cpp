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
        if (currentScenario == ScenarioType::B) s->HandleTouchInput();
        s->UpdateInfoPanel();
    }
    if (minimap) minimap->UpdateMinimap();
}

void OutdoorAppController::ScenarioA() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::Localizing);
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->controls.SnackBar, true);
    OutdoorSceneController::SetVisibility(s->ARViewCanvas, true);
    OutdoorSceneController::SetVisibility(s->inf, false);
    OutdoorSceneController::SetVisibility(s->controls.PlaneToggle, true);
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
    OutdoorSceneController::SetVisibility(s->controls.HostButton, true);
}

void OutdoorAppController::ScenarioD() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::ChoosingNode);
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->controls.KGSettingButton, true);
}

void OutdoorAppController::OnButtonPress(ARControl button) {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    switch (button) {
        case ARControl::HostButton:
            s->OnHostClicked();
            SetScenario(ScenarioType::D);
            break;
        case ARControl::KGSettingButton:
            s->OnKGSettingButtonClicked();
            break;
        case ARControl::SaveKGButton:
            s->OnSaveKGClicked();
            // Not cancelled by anything: a Back during the second still leaves it pending.
            ReturnToBrowsingSoon();
            break;
        case ARControl::BackButton:
            s->OnBackClicked();
            GoBack();
            break;
        case ARControl::HotspotCloseButton:
            s->OnCloseHotspotBoxClicked();
            break;
        case ARControl::HotspotReadMoreButton:
            s->OnReadMoreClicked();
            break;
        default:  // the outdoor scene has no Ok button; toggles come as toggles
            break;
    }
}

void OutdoorAppController::OnToggleChanged(ARControl toggle, bool value) {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    switch (toggle) {
        case ARControl::PlaceToggle:
            s->OnPlaceToggled(value);
            break;
        case ARControl::StoryToggle:
            s->OnStoryToggled(value);
            break;
        case ARControl::CreateToggle:
            s->OnPlaneToggled(value);
            SetScenario(value ? ScenarioType::B : ScenarioType::A);
            break;
        default:
            break;
    }
}

void OutdoorAppController::HandleScenarioChanged(SnackbarState stateName) {
    LogState(stateName);
    OutdoorSceneController* s = outdoorSceneController;
    if (!s || stateName != SnackbarState::MovingAnchor) return;
    s->SnackbarTextUpdate(SnackbarState::MovingAnchor);
    SetScenario(ScenarioType::C);
}

}  // namespace vesk
