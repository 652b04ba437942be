#include "indoor/indoor_app_controller.h"

#include "ar_stories/minimap.h"
#include "indoor/indoor_scene_controller.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace vesk {

ARSceneEventLists& IndoorAppController::sceneEvents() const {
    return IndoorSceneController::Events(engine());
}

void IndoorAppController::Update() {
    IndoorSceneController* scene = indoorSceneController;
    if (scene) {
        if (currentScenario == ScenarioType::A) {
            scene->ResolveCloudAnchors();
        } else if (currentScenario == ScenarioType::B) {
            scene->PerformHitTestAndPlaceAnchor();
            if (!scene->fineQuality) scene->HostingCloudAnchors();
        }
    }
    if (minimap) minimap->UpdateMinimap();
}

void IndoorAppController::ScenarioA() {
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    s->Restart();
    s->ButtonsVisibility(false);
    s->OnPlaneToggled(false);
    if (s->planeManager) IndoorSceneController::SetVisibility(&s->planeManager->gameObject(), true);
    IndoorSceneController::SetVisibility(s->SnackBar, true);
    IndoorSceneController::SetVisibility(s->PlaneToggle, true);
    s->GetNearbyStoriesWithDelay();
}

void IndoorAppController::ScenarioD() {
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    IndoorSceneController::SetVisibility(s->SnackBar, false);
    IndoorSceneController::SetVisibility(s->KGSettingButton, true);
    IndoorSceneController::SetVisibility(s->OkButton, false);
}

void IndoorAppController::HandleButtonPress(const std::string& buttonName) {
    AcknowledgePress(buttonName);
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    if (buttonName == "SaveKGButton") {
        // Browsing starts again once the server has the anchor; a save that
        // fails keeps the curator's step, anchor and choice as they are.
        const std::string title = s->selectedNode ? s->selectedNode->label : "";
        const LifetimeToken life = lifetime();
        const bool sent = s->OnSaveKGClicked([this, life, title](bool saved) {
            if (!life.expired()) OnSaveAnswered(saved, title);
        });
        if (!sent) {
            StartRoutine(SwitchScenarioAfterDelay(ScenarioType::A, kReturnToBrowsingDelay));
            return;
        }
        IndoorSceneController::SetVisibility(s->SnackBar, true);
        s->SnackbarTextUpdate(KGSceneController::SavingText(title));
    } else if (buttonName == "BackButton") {
        s->OnBackClicked();
        if (currentScenario == ScenarioType::A)
            engine().scenes().LoadScene("Home");
        else
            SetScenario(ScenarioType::A);
    } else if (buttonName == "HotspotReadMoreButton") {
        s->OnReadMoreClicked();
    } else if (buttonName == "HotspotCloseButton") {
        s->OnCloseHotspotBoxClicked();
    } else if (buttonName == "HostButton") {
        s->OnHostClicked();
    } else if (buttonName == "KGSettingButton") {
        s->OnKGSettingButtonClicked();
        // The panel opens with the nearby stories listed.
        for (SceneObject* o : {s->KGSettingPanel, s->PlaceToggle, s->StoryToggle, s->NodesToggleGroup})
            IndoorSceneController::SetVisibility(o, true);
    } else if (buttonName == "OkButton") {
        s->OnOkButtonClicked();
        SetScenario(ScenarioType::D);
    }
}

void IndoorAppController::OnSaveAnswered(bool saved, const std::string& title) {
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    IndoorSceneController::SetVisibility(s->SnackBar, true);
    if (!saved) {
        s->SnackbarTextUpdate(std::string(KGSceneController::kNotSavedText));
        return;
    }
    s->SnackbarTextUpdate(KGSceneController::SavedText(title));
    s->pendingNotice = KGSceneController::SavedText(title);
    StartRoutine(SwitchScenarioAfterDelay(ScenarioType::A, kReturnToBrowsingDelay));
}

void IndoorAppController::HandleToggleChanged(const std::string& toggleName, bool value) {
    AcknowledgePress(toggleName);
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    if (toggleName == "PlaceToggle") {
        s->OnPlaceToggled(value);
    } else if (toggleName == "StoryToggle") {
        s->OnStoryToggled(value);
    } else if (toggleName == "CreateToggle") {
        s->OnPlaneToggled(value);
        if (value) SetScenario(ScenarioType::B);  // switching planes off keeps the scenario
    }
}

void IndoorAppController::HandleScenarioChanged(SnackbarState stateName) {
    LogState(stateName);
    IndoorSceneController* s = indoorSceneController;
    if (!s) return;
    switch (stateName) {
        case SnackbarState::CreatingAnchor:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->SnackBar, true);
            break;
        case SnackbarState::MovingAnchor:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->HostButton, false);
            IndoorSceneController::SetVisibility(s->OkButton, true);
            break;
        case SnackbarState::CloudAnchorHostingInstruction:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->PlaneToggle, false);
            break;
        case SnackbarState::HostingCloudAnchor:
            s->SnackbarTextUpdate(stateName);
            IndoorSceneController::SetVisibility(s->HostButton, true);
            break;
        case SnackbarState::ARCoreErr:
            // The message names the state it found (the table keeps its placeholder).
            s->SnackbarTextUpdate(s->SessionErrorText());
            break;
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
