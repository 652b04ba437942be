#include "outdoor/outdoor_scene_controller.h"

#include "ar_stories/ar_scene_setup.h"
#include "outdoor/geo_anchor.h"
#include "platform/ar/ar_anchor_manager.h"
#include "platform/ar/ar_earth_manager.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/services/location.h"
#include "platform/services/services.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_graphics.h"
#include "shell/snackbar_text_manager.h"
#include "story_view/story_detail_panel.h"

namespace vesk {

// --- creation and start -------------------------------------------------------------

void OutdoorSceneController::Awake() {
    WirePresses();
    HoldPortraitAt60(engine());
    if (storyTab) storyTab->HideVideoView();
}

// Every button and toggle of the scene reports its press under a fixed name;
// the plane toggle as "CreateToggle". There is no Ok button outdoors. The
// story tab's own buttons (and the external link) are bound with the tab.
void OutdoorSceneController::WirePresses() {
    WireARControls(
        controls, SaveKGButton, lifetime(), [this](ARControl button) { ButtonClicked(button); },
        [this](ARControl toggle, bool value) { ToggleChanged(toggle, value); });
}

void OutdoorSceneController::OnEnable() {
    // Scenario A hides the box; it is only found here.
    if (SceneObject* box = scene().FindIncludingInactive("info_parent")) inf = box;
    // The platform's geospatial privacy notice counts as shown once the scene ran.
    if (IPreferences* preferences = engine().services().Get<IPreferences>()) {
        preferences->SetInt(kPrivacyPromptKey, 1);
        preferences->Save();
    }
    LocationStartupHooks hooks;
    Log& log = engine().log();
    hooks.disabledByUser = [&log] { log.Info("Location service is disabled by the user."); };
    hooks.starting = [&log] { log.Info("Starting location service."); };
    hooks.notRunning = [&log](LocationServiceStatus status) {
        log.Warning(std::string("Location service ended with ") + ToString(status) + " status.");
    };
    StartRoutine(StartLocationService(&engine(), std::move(hooks)));
}

void OutdoorSceneController::Start() {
    if (storyTab) storyTab->HidePanel();
}

// --- Earth --------------------------------------------------------------------------------

void OutdoorSceneController::CheckGeospatialFeature() {
    if (!earthManager || !extensions) return;
    if (earthManager->IsGeospatialModeSupported(GeospatialMode::Enabled) != FeatureSupported::Supported) return;
    if (extensions->geospatialMode() != GeospatialMode::Disabled) return;
    engine().log().Info("Geospatial sample switched to GeospatialMode.Enabled.");
    extensions->setGeospatialMode(GeospatialMode::Enabled);
}

void OutdoorSceneController::CheckLocalization() {
    earthTrackingState = earthManager ? earthManager->EarthTrackingState() : TrackingState::None;
    pose = earthTrackingState == TrackingState::Tracking ? earthManager->CameraGeospatialPose() : GeospatialPose{};
    if (earthTrackingState == TrackingState::Tracking) PlaceWaitingStories();
}

void OutdoorSceneController::PlaceWaitingStories() {
    if (waitingStories_.empty()) return;
    auto waiting = std::move(waitingStories_);
    waitingStories_.clear();
    for (auto& [node, index] : waiting) AddingAnchor(node, index);
}

void OutdoorSceneController::UpdateInfoPanel() {
    // The Earth is found but too roughly to place anything: the visitor is
    // asked to give the device a better view.
    if (earthTrackingState == TrackingState::Limited) {
        SetVisibility(InfoPanel, true);
        if (InfoText) InfoText->setText(SnackbarText(SnackbarState::Instruction));
        return;
    }
    if (earthTrackingState != TrackingState::Tracking) return;
    SetVisibility(InfoPanel, true);
    if (InfoText) InfoText->setText(AccuracyReadout(pose));
}

// --- screen elements ------------------------------------------------------------------

void OutdoorSceneController::ButtonsVisibility(bool value) {
    for (SceneObject* o :
         {controls.HostButton, controls.KGSettingButton, controls.KGSettingPanel, SaveKGButton, controls.PlaneToggle,
          controls.PlaceToggle, controls.StoryToggle, controls.KGSettingPanel, NodesToggleGroup})
        SetVisibility(o, value);
}

// --- placing the stories ------------------------------------------------------------------

void OutdoorSceneController::OnNodeStored(const std::shared_ptr<KGNode>& node, int index) {
    AddingAnchor(node, index);
}

void OutdoorSceneController::AddingAnchor(const std::shared_ptr<KGNode>& node, int index) {
    if (!node || !anchorManager) return;
    const std::optional<GeoPlace> place = StoredGeoPlace(*node);
    if (!place) return;  // a cloud anchor of the indoor scene, or no place that reads
    // No heading: the hotspot faces the camera by itself.
    ARGeospatialAnchor* anchor =
        anchorManager->AddAnchor(place->latitude, place->longitude, place->altitude, Quat(1, 0, 0, 0));
    if (!anchor) {
        if (!earthManager || earthManager->EarthTrackingState() != TrackingState::Tracking)
            waitingStories_.emplace_back(node, index);
        return;
    }
    if (!storyHotspotTemplate) return;
    // The new anchor sits at the session origin until the framework's next
    // update; the hotspot goes with it from then on.
    SceneObject& hotspot = scene().Instantiate(storyHotspotTemplate, Vec3(0), Quat(1, 0, 0, 0));
    hotspot.setName(kHotspotPrefix + std::to_string(index));
    hotspot.SetParent(&anchor->gameObject(), true);
    // The first drift check, 4 s on, brings the model to the story's place.
    StartRoutine(SpawnAfterDelay(node->label, ModelPlaceFor(hotspot.position(), kModelLift), Quat(1, 0, 0, 0),
                                 Vec3(kModelScale), static_cast<float>(kSpawnDelay), &hotspot));
}

void OutdoorSceneController::RestartAR() {
    for (SceneObject* o : {controls.StoryToggle, controls.PlaceToggle})
        if (auto* toggle = o ? o->GetComponent<Toggle>() : nullptr) toggle->setIsOn(false);
    for (SceneObject* hotspot : scene().FindGameObjectsWithTag("hotspot")) scene().Destroy(*hotspot);
    for (SceneObjectRef* o : {&_anchorSceneB, &_moveTool}) {
        if (SceneObject* object = o->get()) scene().Destroy(*object);
        o->reset();
    }
    storiesReceived = false;
    waitingStories_.clear();
    ClearAllSpawnedModels();
}

}  // namespace vesk
