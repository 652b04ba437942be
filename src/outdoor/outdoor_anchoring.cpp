// Giving a story a geographic place outdoors: plane display, the tap that
// puts the move tool and the anchor marker on a plane, hosting the tool's
// position as a geospatial anchor with its identifier, the node list, and
// the save into the chosen story.
#include "outdoor/geo_anchor.h"
#include "outdoor/outdoor_scene_controller.h"
#include "platform/ar/ar_anchor_manager.h"
#include "platform/ar/ar_earth_manager.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/ar/ar_raycast_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "story_service/strapi_api.h"

namespace vesk {

// --- plane display --------------------------------------------------------------------

void OutdoorSceneController::OnPlaneToggled(bool enabled) {
    _planeVisibility = enabled;
    // Reports "CreateToggle" only when the value changes; the scenario
    // controller's answer then finds the toggle already set.
    if (auto* toggle = controls.PlaneToggle ? controls.PlaneToggle->GetComponent<Toggle>() : nullptr)
        toggle->setIsOn(enabled);
    SetVisibility(controls.PlusIcon, !enabled);
    SetVisibility(controls.PlusIconText, !enabled);
    if (!planeManager) return;
    planeManager->setEnabled(enabled);
    for (ARPlane* plane : planeManager->trackables()) plane->SetVisualVisible(enabled);
}

// --- the tap ---------------------------------------------------------------------------------

void OutdoorSceneController::HandleTouchInput() {
    Input& input = engine().input();
    if (input.touchCount() == 0 || !_planeVisibility) return;
    const Touch& touch = input.GetTouch(0);
    if (touch.phase != TouchPhase::Began) return;
    if (EventSystem::Of(engine()).IsPointerOverGameObject(touch.position)) return;
    PerformAnchorHitTest(touch.position);
}

void OutdoorSceneController::PerformAnchorHitTest(Vec2 screenPosition) {
    if (!raycastManager || !planeManager) return;
    std::vector<ARRaycastHit> hits;
    if (!raycastManager->Raycast(screenPosition, hits, TrackableType::AllTypes)) return;
    const ARRaycastHit& hit = hits.front();
    if (!planeManager->GetPlane(hit.trackableId)) return;  // a feature point, or a surface not yet tracked
    hitPose = hit.pose;
    // iOS gives a plane hit a rotation of its own; there the marker turns with the camera's heading.
    if (engine().runtimePlatform() == RuntimePlatform::IPhone) {
        const Camera* camera = arCamera();
        const float yaw = camera ? QuatToEuler(camera->gameObject().rotation()).y : 0.0f;
        hitPose.rotation = AngleAxis(yaw, Vec3(0, 1, 0));
    }
    if (SceneObject* old = _moveTool.get()) scene().Destroy(*old);
    if (SceneObject* old = _anchorSceneB.get()) scene().Destroy(*old);
    SceneObject* tool =
        moveToolTemplate ? &scene().Instantiate(moveToolTemplate, hitPose.position, Quat(1, 0, 0, 0)) : nullptr;
    _moveTool = tool;
    if (anchorMarkerTemplate) {
        SceneObject& marker = scene().Instantiate(anchorMarkerTemplate, hitPose.position, hitPose.rotation);
        _anchorSceneB = &marker;
        // Dragging the tool carries the marker.
        if (tool) marker.SetParent(tool, true);
    }
    ScenarioChanged(SnackbarState::MovingAnchor);
}

// --- hosting ----------------------------------------------------------------------------------

void OutdoorSceneController::OnHostClicked() {
    SceneObject* tool = _moveTool.get();
    if (!tool) return;  // nothing placed to host
    HostGeospatialAnchor();
    // The marker stays where the story will stand, until the next restart.
    if (SceneObject* marker = _anchorSceneB.get()) marker->SetParent(nullptr, true);
    scene().Destroy(*tool);
    _moveTool.reset();
}

void OutdoorSceneController::HostGeospatialAnchor() {
    SceneObject* tool = _moveTool.get();
    if (!tool || !earthManager) return;
    const Quat q = HostedAnchorRotation(Heading);
    // Whatever the Earth's tracking state: the conversion's numbers are used as they come.
    const GeospatialPose geo = earthManager->Convert(Pose{tool->position(), q});
    _geoAnchor = anchorManager ? anchorManager->AddAnchor(geo.latitude, geo.longitude, geo.altitude, q) : nullptr;
    GeoAnchorLat = static_cast<float>(geo.latitude);
    GeoAnchorLon = static_cast<float>(geo.longitude);
    GeoAnchorAlt = geo.altitude;
    GeoAnchorID = FormatGeoAnchorID(GeoAnchorLat, GeoAnchorLon, GeoAnchorAlt);
    engine().log().Info("Geospatial anchor " + GeoAnchorID);
}

// --- the node list and the save ---------------------------------------------------------------

void OutdoorSceneController::OnKGSettingButtonClicked() {
    SetVisibility(controls.SnackBar, false);
    for (SceneObject* o : {controls.KGSettingPanel, controls.PlaceToggle, controls.StoryToggle}) SetVisibility(o, true);
}

void OutdoorSceneController::SetKGPanelState(bool state) {
    for (SceneObject* o : {controls.KGSettingPanel, controls.PlaceToggle, controls.StoryToggle})
        SetVisibility(o, state);
}

void OutdoorSceneController::OnPlaceToggled(bool enabled) {
    SetKGPanelState(false);
    SetVisibility(controls.SnackBar, true);
    SetVisibility(NodesToggleGroup, enabled);
}

void OutdoorSceneController::OnStoryToggled(bool enabled) {
    OnPlaceToggled(enabled);
}

bool OutdoorSceneController::OnSaveKGClicked(std::function<void(bool)> answered) {
    SetVisibility(NodesToggleGroup, false);
    SetVisibility(MinimapParent, true);
    if (!storiesReceived || !selectedNode || !strapiAPI) return false;
    // The place has no offset of its own: the hotspot stands on the anchor.
    strapiAPI->SetStory(selectedNode->wid, FormatStoredCoordinate(GeoAnchorLat), FormatStoredCoordinate(GeoAnchorLon),
                        FormatStoredCoordinate(GeoAnchorAlt), GeoAnchorID, Vec3(0),
                        [answered = std::move(answered)](Result<std::string> answer) {
                            if (answered) answered(answer.ok());
                        });
    return true;
}

}  // namespace vesk
