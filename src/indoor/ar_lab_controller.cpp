/*
 * Lays story hotspots in a line before the pose the camera had at start, and lets a tap on a
 * detected plane place one anchor that can be hosted and resolved again. The node table's
 * callbacks drive the hotspots: a replaced table clears them, a stored node places one, a finished
 * table reports the count. Start has to record startPose first, as the positions derive from it.
 * Hosting and resolving are linked only by the identifier in the preferences, and hosting_ keeps
 * the anchor from being replaced while it is being hosted.
 */
#include "indoor/ar_lab_controller.h"

#include <algorithm>

#include "ar_stories/ar_scene_setup.h"
#include "platform/ar/ar_anchor_manager.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/ar/ar_raycast_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene_object.h"
#include "platform/services/location.h"
#include "platform/services/services.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {
namespace {
// Flattens a direction onto the ground plane at length 1: (0.6, -0.8, 0) becomes (1, 0, 0).
// Looking straight up or down leaves nothing to normalize, which would give NaN, so the fallback
// is used.
Vec3 Horizontal(Vec3 v, Vec3 fallback) {
    v.y = 0;
    return glm::length(v) > 1e-4f ? glm::normalize(v) : fallback;
}
}  // namespace

void ARLabController::Start() {
    // Taken once, so the line of hotspots stays where it is when the user walks or turns.
    if (arCamera) startPose = {arCamera->position(), arCamera->rotation()};
    if (moveToolTemplate) {
        const Vec3 ahead = Horizontal(startPose.forward(), {0, 0, 1});
        const Vec3 right = Horizontal(startPose.right(), {1, 0, 0});
        // Stands 1.5 ahead, 0.6 to the right and 0.6 below the start position, with no rotation
        // (the quaternion's w comes first).
        scene().Instantiate(moveToolTemplate, startPose.position + ahead * 1.5f + right * 0.6f - Vec3(0, 0.6f, 0),
                            Quat(1, 0, 0, 0));
    }
    StartRoutine(LocationStartup());
}

// Starts the location service, then asks for the stories around its first fix.
Routine ARLabController::LocationStartup() {
    LocationStartupHooks hooks;
    hooks.disabledByUser = [this] {
        if (snackbar) snackbar->SnackbarTextUpdate(SnackbarState::GPSErr);
    };
    co_await StartLocationService(&engine(), std::move(hooks));
    GetNearbyStoriesWithDelay();
}

Vec3 ARLabController::HotspotPosition(int index) const {
    const Vec3 ahead = Horizontal(startPose.forward(), {0, 0, 1});
    const Vec3 right = Horizontal(startPose.right(), {1, 0, 0});
    const float across = (static_cast<float>(index) - static_cast<float>(nodeCount - 1) / 2) * kSpacing;
    return startPose.position + ahead * kLineDistance + right * across - Vec3(0, kLineDrop, 0);
}

SceneObject* ARLabController::PlaceHotspot(int index) {
    KGNode* node = NodeAt(index);
    // The condition is the whole && chain: the place template is used only for a node with kGType
    // set and when that template exists; otherwise the story template stands in.
    const Template& t = node && node->kGType && placeHotspotTemplate ? placeHotspotTemplate : storyHotspotTemplate;
    if (!node || !t) return nullptr;
    SceneObject& hotspot = scene().Instantiate(t, HotspotPosition(index), Quat(1, 0, 0, 0));
    hotspot.setName(kHotspotPrefix + std::to_string(index));
    node->isResolved = true;
    CallSpawnWithDelay(node->label, hotspot.position() + Vec3(0, 0.1f, 0), Quat(1, 0, 0, 0), Vec3(0.1f), &hotspot);
    return &hotspot;
}

// Finds hotspots by tag, not by name, so a template's object has to carry the "hotspot" tag to be
// removed here.
void ARLabController::ClearHotspots() {
    for (SceneObject* h : scene().FindGameObjectsWithTag("hotspot")) scene().Destroy(*h);
    ClearAllSpawnedModels();
}

void ARLabController::OnNodeTableReplaced() {
    ClearHotspots();
}

void ARLabController::OnNodeStored(const std::shared_ptr<KGNode>&, int index) {
    PlaceHotspot(index);
}

// "Processing data." is done once the hotspots stand: the snackbar says what
// there is to try instead.
void ARLabController::OnNodeTableBuilt() {
    if (!snackbar) return;
    // Slots of the table can be null; five slots with two of them null count as 3 stories.
    const auto stories = std::count_if(allNodes.begin(), allNodes.end(), [](const auto& n) { return n != nullptr; });
    if (stories == 0)
        snackbar->SnackbarTextUpdate(std::string("No stories nearby."));
    else if (stories == 1)
        snackbar->SnackbarTextUpdate(std::string("1 story nearby: tap its hotspot to read it."));
    else
        snackbar->SnackbarTextUpdate(std::to_string(stories) + " stories nearby: tap a hotspot to read one.");
}

void ARLabController::OnStoryPickerClicked() {
    if (!picker) return;
    SceneObject& frame = picker->gameObject();
    frame.SetActive(!frame.activeSelf());
}

void ARLabController::OnSaveKGClicked() {
    if (!selectedNode) return;
    const std::string text = "Chosen story " + selectedNode->wid + ": " + selectedNode->label;
    engine().log().Info(text);
    if (snackbar) snackbar->SnackbarTextUpdate(text);
}

// --- anchors ---------------------------------------------------------------------

void ARLabController::Update() {
    // Fits the visible picker to its rows in height (axis 1) up to the limit: with a limit of 500,
    // rows of 300 give 300 and rows of 800 give 500.
    if (picker && picker->gameObject().activeInHierarchy() && NodesToggleGroup)
        if (auto* rows = NodesToggleGroup->GetComponent<RectTransform>())
            picker->SetSizeWithCurrentAnchors(1, std::min(rows->size().y, pickerMaxHeight));
    Input& input = engine().input();
    if (input.touchCount() == 0) return;
    const Touch& t = input.GetTouch(0);
    // Only the frame in which the touch begins counts, so holding a finger down does not place
    // anchor after anchor; touches on the UI are left to the UI.
    if (t.phase != TouchPhase::Began || EventSystem::Of(engine()).IsPointerOverGameObject(t.position)) return;
    // Hotspots, icons and the move tool take their own taps.
    Camera* cam = Camera::main(scene());
    RaycastHit hit;
    if (cam && Physics::Raycast(scene(), cam->ScreenPointToRay(t.position), hit)) return;
    PlaceAnchor(t.position);
}

// Returns false with the previous anchor untouched whenever a step fails. It also refuses while
// hosting runs, since replacing the anchor would remove the one being hosted.
bool ARLabController::PlaceAnchor(Vec2 screenPoint) {
    if (!raycastManager || !anchorManager || hosting_) return false;
    std::vector<ARRaycastHit> hits;
    if (!raycastManager->Raycast(screenPoint, hits, TrackableType::Planes)) return false;
    // The plane manager is looked up on the raycast manager's own object, so the two have to sit
    // together.
    auto* planes = raycastManager->gameObject().GetComponent<ARPlaneManager>();
    ARPlane* plane = planes ? planes->GetPlane(hits[0].trackableId) : nullptr;
    if (!plane) return false;
    ARAnchor* a = anchorManager->AttachAnchor(plane, hits[0].pose);
    if (!a) return false;
    // The old anchor goes only after the new one is attached, so a failed attempt does not leave
    // the user without one.
    if (ARAnchor* old = anchor_.get()) anchorManager->RemoveAnchor(old);
    anchor_ = a;
    // Made a child of the anchor, so the marker follows when tracking corrects the anchor's pose.
    if (markerTemplate) scene().Instantiate(markerTemplate, &a->gameObject()).setName("AnchorMarker");
    if (snackbar) snackbar->SnackbarTextUpdate(std::string("Anchor placed; press Host to host it."));
    return true;
}

// A second press while hosting runs is ignored, so one anchor is not hosted twice at once.
void ARLabController::OnHostClicked() {
    if (!anchor_ || hosting_) return;
    StartRoutine(HostAnchor());
}

Routine ARLabController::HostAnchor() {
    hosting_ = true;
    if (snackbar) snackbar->SnackbarTextUpdate(SnackbarState::CloudAnchorHostingProcess);
    HostCloudAnchorPromise promise = anchorManager->HostCloudAnchorAsync(anchor_.get(), 365);
    // A named awaiter: GCC 12 releases an owning capture of a temporary one twice.
    WaitUntil completion = promise.WaitForCompletion();
    co_await completion;
    // Cleared before the result is looked at, so a failed hosting can be tried again and a new
    // anchor can be placed.
    hosting_ = false;
    const HostCloudAnchorResult result = promise.Result();
    if (result.state != CloudAnchorState::Success) {
        if (snackbar) snackbar->SnackbarTextUpdate(std::string("else: ") + ToString(result.state));
        co_return;
    }
    // Stored on success only, so a failure keeps the earlier identifier. There is one key, so each
    // success replaces the last. Without a preferences service the hosting is still announced, but
    // Resolve has nothing to find.
    if (auto* prefs = engine().services().Get<IPreferences>()) {
        prefs->SetString(kCloudAnchorKey, result.cloudAnchorId);
        prefs->Save();
    }
    if (snackbar) snackbar->SnackbarTextUpdate("Hosted " + result.cloudAnchorId);
}

// A missing preferences service and a missing entry both end as an empty identifier and give the
// same message.
void ARLabController::OnResolveClicked() {
    auto* prefs = engine().services().Get<IPreferences>();
    const std::string id = prefs ? prefs->GetString(kCloudAnchorKey, "") : "";
    if (id.empty()) {
        if (snackbar) snackbar->SnackbarTextUpdate(std::string("No hosted anchor to resolve."));
        return;
    }
    StartRoutine(ResolveAnchor(id));
}

// Takes the identifier by value because the routine outlives the caller's string across its waits.
Routine ARLabController::ResolveAnchor(std::string id) {
    ComponentRef<ARCloudAnchor> cloud = anchorManager ? anchorManager->ResolveCloudAnchorId(id) : nullptr;
    if (!cloud) co_return;
    if (snackbar) snackbar->SnackbarTextUpdate("Resolving " + id);
    while (cloud && cloud->cloudAnchorState() == CloudAnchorState::TaskInProgress) co_await NextFrame();
    // The loop also ends when the anchor disappears during the wait, so the reference is tested
    // again before its state is read.
    if (!cloud) co_return;
    const CloudAnchorState state = cloud->cloudAnchorState();
    if (state != CloudAnchorState::Success) {
        if (snackbar) snackbar->SnackbarTextUpdate(std::string("Resolving failed: ") + ToString(state));
        co_return;
    }
    if (markerTemplate) scene().Instantiate(markerTemplate, &cloud->gameObject()).setName("ResolvedMarker");
    if (snackbar) snackbar->SnackbarTextUpdate("Resolved " + id + " at " + FormatPosition(cloud->pose().position));
}

}  // namespace vesk
