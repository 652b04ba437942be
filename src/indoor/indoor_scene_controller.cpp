#include "indoor/indoor_scene_controller.h"

#include "ar_stories/ar_scene_setup.h"
#include "platform/ar/ar_map_quality_indicator.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/ar/ar_raycast_manager.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/text_format.h"
#include "platform/services/location.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_controls.h"
#include "shell/snackbar_text_manager.h"
#include "story_service/strapi_api.h"
#include "story_view/story_detail_panel.h"

namespace vesk {

// --- creation and start -------------------------------------------------------------

void IndoorSceneController::Awake() {
    // Reads the button and toggle fields once, so they have to be set before the component wakes.
    WirePresses();
    HoldPortraitAt60(engine());
}

// Every button and toggle of the scene reports its press under a fixed name;
// the plane toggle as "CreateToggle". The story tab's own buttons are bound
// with the tab (BindButtons).
void IndoorSceneController::WirePresses() {
    WireARControls(
        controls, SaveKGButton, lifetime(), [this](ARControl button) { ButtonClicked(button); },
        [this](ARControl toggle, bool value) { ToggleChanged(toggle, value); });
}

void IndoorSceneController::OnEnable() {
    ForgetHostingState();
    // The search includes inactive objects because the box is hidden most of the time. If nothing
    // is found, inf keeps the box it already had.
    if (SceneObject* box = scene().FindIncludingInactive("info_parent")) inf = box;
    SetVisibility(inf, false);
}

void IndoorSceneController::Start() {
    if (storyTab) storyTab->HidePanel();
    // The session is looked at once, after a delay that gives it time to start; a later failure is
    // not noticed by this check.
    Invoke([this] { HandleARSessionErrors(); }, kSessionCheckDelay);
    LocationStartupHooks hooks;
    hooks.disabledByUser = [this] { SnackbarTextUpdate(SnackbarState::GPSErr); };
    StartRoutine(StartLocationService(&engine(), std::move(hooks)));
}

void IndoorSceneController::HandleARSessionErrors() {
    switch (ARSession::state(engine())) {
        case ARSessionState::Ready:
        case ARSessionState::SessionInitializing:
        case ARSessionState::SessionTracking:
            return;
        default:
            sessionErrorState = ARSession::state(engine());
            ScenarioChanged(SnackbarState::ARCoreErr);
    }
}

// --- screen elements ------------------------------------------------------------------

void IndoorSceneController::ButtonsVisibility(bool value) {
    for (SceneObject* o : {controls.OkButton, controls.HostButton, controls.KGSettingButton, controls.KGSettingPanel,
                           SaveKGButton, controls.PlaceToggle, controls.StoryToggle, NodesToggleGroup})
        SetVisibility(o, value);
}

std::string IndoorSceneController::SessionErrorText() const {
    std::string text = snackbar ? snackbar->messageDictionary.at(SnackbarState::ARCoreErr) : std::string();
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, ToString(sessionErrorState));
    return text;
}

void IndoorSceneController::OnPlaneToggled(bool enabled) {
    // Reports "CreateToggle" only when the value changes; the scenario
    // controller's answer then finds the toggle already set.
    if (auto* toggle = controls.PlaneToggle ? controls.PlaneToggle->GetComponent<Toggle>() : nullptr)
        toggle->setIsOn(enabled);
    SetVisibility(controls.PlusIcon, !enabled);
    SetVisibility(controls.PlusIconText, !enabled);
    if (!controls.PlusIcon || !controls.PlusIcon->activeInHierarchy()) ScenarioChanged(SnackbarState::CreatingAnchor);
    UpdatePlaneVisibility(enabled);
}

void IndoorSceneController::UpdatePlaneVisibility(bool enabled) {
    if (!planeManager) return;
    // This flag also gates anchor placing, since PerformHitTestAndPlaceAnchor returns while the
    // manager is disabled. Planes found earlier are switched one by one so that they change as
    // well.
    planeManager->setEnabled(enabled);
    for (ARPlane* plane : planeManager->trackables()) plane->SetVisualVisible(enabled);
}

// The value is not used: the list is shown when the toggle is switched off too.
void IndoorSceneController::OnPlaceToggled(bool) {
    SetVisibility(NodesToggleGroup, true);
}

void IndoorSceneController::OnStoryToggled(bool) {
    SetVisibility(NodesToggleGroup, true);
}

// --- resolving -----------------------------------------------------------------------------

void IndoorSceneController::ResolveCloudAnchors() {
    // The nodes are visited in the order of indicesOfNodes, not of the table. With indicesOfNodes
    // = {2, 0, 1} the first pass handles node 2. Positions without an entry or without a node are
    // skipped.
    for (int i = 0; i < nodeCount; ++i) {
        if (!NodeAt(i) || static_cast<std::size_t>(i) >= indicesOfNodes.size()) continue;
        const int j = indicesOfNodes[static_cast<std::size_t>(i)];
        KGNode* node = NodeAt(j);
        if (!node) continue;
        // The flag is read again on the next line, so a request started here is checked in the
        // same frame. A resolved node has both conditions false and costs nothing more.
        if (!node->isResolved && !node->isInResolvingProcess) ResolvingCloudAnchors(j);
        if (node->isInResolvingProcess) CheckResolveProgress(j);
    }
}

void IndoorSceneController::ResolvingCloudAnchors(int index) {
    KGNode* node = NodeAt(index);
    if (!node) return;
    // If no anchor comes back the node stays unmarked, and the next frame asks again.
    node->cloudAnchor = anchorManager ? anchorManager->ResolveCloudAnchorId(node->anchor_id) : nullptr;
    if (node->cloudAnchor) node->isInResolvingProcess = true;
}

void IndoorSceneController::CheckResolveProgress(int index) {
    KGNode* node = NodeAt(index);
    if (!node) return;
    ARCloudAnchor* anchor = node->cloudAnchor.get();
    // A handle that is gone reads as no state: asked again next frame.
    const CloudAnchorState state = anchor ? anchor->cloudAnchorState() : CloudAnchorState::None;
    if (state == CloudAnchorState::TaskInProgress) return;
    if (state == CloudAnchorState::Success) {
        CreateHotspot(*node, index, *anchor);
        return;
    }
    // Any other state ends this attempt. With both flags false, ResolveCloudAnchors starts a new
    // request on the next frame.
    node->isInResolvingProcess = false;
}

SceneObject* IndoorSceneController::CreateHotspot(KGNode& node, int index, ARCloudAnchor& anchor) {
    SceneObject& anchorObject = anchor.gameObject();
    SceneObject* hotspot = nullptr;
    if (node.kGType && placeHotspotTemplate) {
        hotspot = &scene().Instantiate(placeHotspotTemplate, &anchorObject);
    } else if (storyHotspotTemplate) {
        // Upright in the world, whatever the anchor's turn; it faces the camera from then on.
        hotspot = &scene().Instantiate(storyHotspotTemplate);
        hotspot->SetParent(&anchorObject, true);
    }
    node.isResolved = true;
    node.isInResolvingProcess = false;
    if (!hotspot) return nullptr;
    // The stored z is negated: the stored offset's frame is mirrored along z.
    hotspot->localPosition = {node.offset.x, node.offset.y, -node.offset.z};
    hotspot->setName(kHotspotPrefix + std::to_string(index));
    StartRoutine(SpawnAfterDelay(node.label, ModelPlaceFor(hotspot->position(), kModelLift), Quat(1, 0, 0, 0),
                                 Vec3(kModelScale), static_cast<float>(kSpawnDelay), hotspot));
    return hotspot;
}

// --- restart ---------------------------------------------------------------------------

void IndoorSceneController::Restart() {
    for (SceneObject* o : {controls.StoryToggle, controls.PlaceToggle})
        if (auto* toggle = o ? o->GetComponent<Toggle>() : nullptr) toggle->setIsOn(false);
    fineQuality = false;
    // The local anchor goes with its marker and indicator, so no stale anchor
    // counts towards the next one's map quality.
    if (ARAnchor* anchor = _anchor.get()) scene().Destroy(anchor->gameObject());
    _anchor.reset();
    ForgetHostingState();
    for (SceneObject* hotspot : scene().FindGameObjectsWithTag("hotspot")) scene().Destroy(*hotspot);
    for (SceneObjectRef* o : {&CloudAnchor, &indicatorGO})
        if (SceneObject* object = o->get()) scene().Destroy(*object);
    // A curator who goes back while moving the new anchor leaves no move tool behind.
    if (SceneObject* tool = _moveTool.get()) scene().Destroy(*tool);
    // The resolved cloud anchors held only the hotspots; the next table resolves afresh.
    for (const auto& node : allNodes)
        if (ARCloudAnchor* anchor = node ? node->cloudAnchor.get() : nullptr) scene().Destroy(anchor->gameObject());
    storiesReceived = false;
    ClearAllSpawnedModels();
}

void IndoorSceneController::ForgetHostingState() {
    // A host request still running is cancelled: its result would land in a restarted scene.
    if (hostRoutine_) StopRoutine(hostRoutine_);
    // Zero stands for no routine running.
    hostRoutine_ = 0;
    // Cancelled before the handle is dropped, as nothing could reach the request afterwards.
    // Clearing the result as well lets HostingCloudAnchors guide again.
    if (_hostPromise) _hostPromise->Cancel();
    _hostPromise.reset();
    _hostResult.reset();
}

// --- hosting ---------------------------------------------------------------------------

void IndoorSceneController::PerformHitTestAndPlaceAnchor() {
    // Only one local anchor exists at a time: while _anchor is set further taps are ignored.
    if (!planeManager || !planeManager->enabled() || _anchor) return;
    Input& input = engine().input();
    if (input.touchCount() == 0) return;
    const Touch& touch = input.GetTouch(0);
    // Only the first frame of a touch counts, so a finger held down does not try again, and a
    // touch on a screen element is left to that element.
    if (touch.phase != TouchPhase::Began || EventSystem::Of(engine()).IsPointerOverGameObject(touch.position)) return;
    PerformHitTest(touch.position);
}

void IndoorSceneController::PerformHitTest(Vec2 screenPosition) {
    if (!raycastManager || !planeManager || !anchorManager) return;
    std::vector<ARRaycastHit> hits;
    if (!raycastManager->Raycast(screenPosition, hits, TrackableType::Planes)) return;
    // Relies on Raycast returning true only when it has filled in at least one hit.
    const ARRaycastHit& hit = hits.front();
    // The anchor is attached to the plane itself, so a hit whose plane cannot be found is dropped.
    ARPlane* plane = planeManager->GetPlane(hit.trackableId);
    if (!plane) return;
    const PlaneAlignment alignment = plane->alignment;
    ARAnchor* anchor = anchorManager->AttachAnchor(plane, hit.pose);
    if (!anchor) return;  // the next tap tries again
    _anchor = anchor;
    // Marker and indicator become children of the anchor, so they follow it whenever its pose is
    // corrected.
    if (anchorMarkerTemplate) CloudAnchor = &scene().Instantiate(anchorMarkerTemplate, &anchor->gameObject());
    if (mapQualityIndicatorTemplate) {
        indicatorGO = &scene().Instantiate(mapQualityIndicatorTemplate, &anchor->gameObject());
        _qualityIndicator = indicatorGO->GetComponent<MapQualityIndicator>();
        if (_qualityIndicator) _qualityIndicator->DrawIndicator(alignment, arCamera());
    }
    ScenarioChanged(SnackbarState::CloudAnchorHostingInstruction);
    // Detection is no longer needed once the anchor stands. If this changes the toggle, the change
    // comes back with the value false, which keeps the scenario.
    OnPlaneToggled(false);
}

Pose IndoorSceneController::GetCameraPose() const {
    Camera* camera = arCamera();
    // Without a camera the default pose is returned; HostingCloudAnchors checks for the camera
    // before it asks.
    if (!camera) return {};
    return {camera->gameObject().position(), camera->gameObject().rotation()};
}

void IndoorSceneController::HostingCloudAnchors() {
    // No guidance without an anchor, while a request runs, or once a result is there. A failed
    // result counts too, until the next press or a restart clears it.
    if (!_anchor || (_hostPromise && _hostPromise->State() == PromiseState::Pending) || _hostResult) return;
    MapQualityIndicator* indicator = _qualityIndicator.get();
    Camera* camera = arCamera();
    if (!indicator || !camera || !anchorManager) return;
    // The estimate is for the camera's present pose, so the indicator learns about each viewpoint
    // as the curator walks around.
    indicator->UpdateQualityState(anchorManager->EstimateFeatureMapQualityForHosting(GetCameraPose()));
    const float d = glm::length(indicator->gameObject().position() - camera->gameObject().position());
    // One message a frame: the first row that holds.
    if (indicator->ReachQualityThreshold()) {
        ScenarioChanged(SnackbarState::HostingCloudAnchor);
        // Stops the scenario controller from calling this method again, so the host button stays
        // and no distance message replaces the text.
        fineQuality = true;
    } else if (d < kCloseFactor * indicator->Radius) {
        ScenarioChanged(SnackbarState::CameraClose);
    } else if (d > kFarDistance) {
        ScenarioChanged(SnackbarState::CameraFar);
    } else if (indicator->ReachTopviewAngle()) {
        ScenarioChanged(SnackbarState::CameraTop);
    } else {
        ScenarioChanged(SnackbarState::CameraAllSides);
    }
}

void IndoorSceneController::OnHostClicked() {
    // A second press while a request runs would host the anchor twice.
    if (_hostPromise && _hostPromise->State() == PromiseState::Pending) return;
    SnackbarTextUpdate(SnackbarState::CloudAnchorHostingProcess);
    if (!anchorManager) return;
    HostCloudAnchorPromise promise = anchorManager->HostCloudAnchorAsync(_anchor.get(), kCloudAnchorLifetimeDays);
    if (promise.State() == PromiseState::Done) {
        // Finished before it began: the host button stays for another try.
        ScenarioChanged(SnackbarState::CloudAnchorHostingFailed);
        return;
    }
    // Stored before the routine starts, because HostAnchor dereferences it in its first statement.
    _hostPromise = promise;
    // A failed result of an earlier try is dropped, so the new request starts clean.
    _hostResult.reset();
    hostRoutine_ = StartRoutine(HostAnchor());
}

Routine IndoorSceneController::HostAnchor() {
    // A copy of the handle, so the routine does not depend on the member while it waits.
    const HostCloudAnchorPromise promise = *_hostPromise;
    // A named awaiter: GCC 12 releases an owning capture of a temporary one twice.
    WaitUntil completion = promise.WaitForCompletion();
    co_await completion;
    // Cleared right after the wait, so a restart set off further down does not stop a routine that
    // is already finishing.
    hostRoutine_ = 0;
    _hostResult = promise.Result();
    _hostPromise.reset();
    // On failure only the text changes: no move tool appears and the local anchor stays, so the
    // host button can start another request.
    if (_hostResult->state != CloudAnchorState::Success) {
        if (snackbar) snackbar->SnackbarTextUpdate(std::string("else: ") + ToString(_hostResult->state));
        co_return;
    }
    // Kept until the save, where it is sent together with the story.
    AnchorID = _hostResult->cloudAnchorId;
    SceneObject* marker = CloudAnchor.get();
    // The move tool appears at the marker and carries it while dragged.
    const Vec3 at = marker ? marker->position() : Vec3(0);
    if (moveToolTemplate) {
        SceneObject& tool = scene().Instantiate(moveToolTemplate, at, Quat(1, 0, 0, 0));
        _moveTool = &tool;
        // The second argument keeps the marker's place in the world, so it does not jump when the
        // tool takes it over.
        if (marker) marker->SetParent(&tool, true);
    }
    if (marker) {
        // The marker changes its look for the moving phase: its first child is switched on and its
        // own mesh is switched off.
        if (marker->childCount() > 0) marker->GetChild(0).SetActive(true);
        if (auto* mesh = marker->GetComponent<MeshRenderer>()) mesh->setEnabled(false);
    }
    ScenarioChanged(SnackbarState::MovingAnchor);
    // Fixes the marker's frame before it is dragged, as the reference for the offset that
    // OnSaveKGClicked computes. The scale is 1, so lengths stay unchanged. For an unrotated marker
    // at (1, 0, 2), a tool dragged to (1.5, 0, 2) later gives (0.5, 0, 0).
    rotatedAndTranslatedCoordinateSystem =
        marker ? TRS(marker->position(), marker->rotation(), Vec3(1)) : TRS(at, Quat(1, 0, 0, 0), Vec3(1));
}

void IndoorSceneController::OnOkButtonClicked() {
    SceneObject* tool = _moveTool.get();
    if (!tool) return;
    // Released first and with its world place kept; still a child of the tool, it would be
    // destroyed along with it.
    if (SceneObject* marker = CloudAnchor.get()) marker->SetParent(nullptr, true);
    // Read before the tool is destroyed, since this is the only record of where the curator left
    // it.
    _hotspotPosition = tool->position();
    scene().Destroy(*tool);
    _moveTool.reset();
}

bool IndoorSceneController::OnSaveKGClicked(std::function<void(bool)> answered) {
    // The hotspot's place in the marker's frame at the moment of hosting.
    const Vec4 p = glm::inverse(rotatedAndTranslatedCoordinateSystem) * Vec4(_hotspotPosition, 1);
    if (!storiesReceived || !selectedNode || !strapiAPI) return false;
    const LocationInfo where = Location(engine()).lastData();
    // Stored as (-z, y, -x): read back as the offset, placed at (x, y, -z) from the anchor.
    strapiAPI->SetStory(selectedNode->wid, FormatGeneral(where.latitude), FormatGeneral(where.longitude),
                        FormatGeneral(static_cast<float>(where.altitude)), AnchorID, Vec3(-p.z, p.y, -p.x),
                        [answered = std::move(answered)](Result<std::string> answer) {
                            if (answered) answered(answer.ok());
                        });
    return true;
}

}  // namespace vesk
