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
    OutdoorSceneController::SetVisibility(s->HostButton, true);
}

void OutdoorAppController::ScenarioD() {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    s->SnackbarTextUpdate(SnackbarState::ChoosingNode);
    s->ButtonsVisibility(false);
    OutdoorSceneController::SetVisibility(s->KGSettingButton, true);
}

void OutdoorAppController::HandleButtonPress(const std::string& buttonName) {
    AcknowledgePress(buttonName);
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    if (buttonName == "HostButton") {
        s->OnHostClicked();
        SetScenario(ScenarioType::D);
    } else if (buttonName == "KGSettingButton") {
        s->OnKGSettingButtonClicked();
        // The panel opens with the nearby stories listed.
        if (s->KGSettingPanel && s->KGSettingPanel->activeSelf())
            OutdoorSceneController::SetVisibility(s->NodesToggleGroup, true);
    } else if (buttonName == "SaveKGButton") {
        // Browsing starts again once the server has the place (not cancelled by
        // anything: a Back meanwhile still leaves it pending); a save that fails
        // keeps the curator's step, anchor and choice as they are.
        const std::string title = s->selectedNode ? s->selectedNode->label : "";
        const LifetimeToken life = lifetime();
        const bool sent = s->OnSaveKGClicked([this, life, title](bool saved) {
            if (!life.expired()) OnSaveAnswered(saved, title);
        });
        if (!sent) {
            StartRoutine(SwitchScenarioAfterDelay(ScenarioType::A, kReturnToBrowsingDelay));
            return;
        }
        OutdoorSceneController::SetVisibility(s->SnackBar, true);
        s->SnackbarTextUpdate(KGSceneController::SavingText(title));
    } else if (buttonName == "BackButton") {
        s->OnBackClicked();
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

void OutdoorAppController::OnSaveAnswered(bool saved, const std::string& title) {
    OutdoorSceneController* s = outdoorSceneController;
    if (!s) return;
    OutdoorSceneController::SetVisibility(s->SnackBar, true);
    if (!saved) {
        s->SnackbarTextUpdate(std::string(KGSceneController::kNotSavedText));
        // The list to save from again.
        OutdoorSceneController::SetVisibility(s->NodesToggleGroup, true);
        return;
    }
    s->SnackbarTextUpdate(KGSceneController::SavedText(title));
    s->pendingNotice = KGSceneController::SavedText(title);
    StartRoutine(SwitchScenarioAfterDelay(ScenarioType::A, kReturnToBrowsingDelay));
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
        s->OnPlaneToggled(value);
        SetScenario(value ? ScenarioType::B : ScenarioType::A);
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
