#include "indoor/ar_lab_controller.h"

#include "platform/location.h"
#include "platform/log.h"
#include "platform/scene_object.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {
namespace {
Vec3 Horizontal(Vec3 v, Vec3 fallback) {
    v.y = 0;
    return glm::length(v) > 1e-4f ? glm::normalize(v) : fallback;
}
}  // namespace

void ARLabController::Start() {
    if (arCamera) startPose = {arCamera->position(), arCamera->rotation()};
    if (moveToolTemplate) {
        const Vec3 ahead = Horizontal(startPose.forward(), {0, 0, 1});
        const Vec3 right = Horizontal(startPose.right(), {1, 0, 0});
        scene().Instantiate(moveToolTemplate, startPose.position + ahead * 1.5f + right * 0.6f - Vec3(0, 0.6f, 0),
                            Quat(1, 0, 0, 0));
    }
    StartRoutine(LocationStartup());
}

// Starts the location service, then asks for the stories around its first fix.
Routine ARLabController::LocationStartup() {
    ILocationService& location = Location();
    if (!location.isEnabledByUser()) {
        if (snackbar) snackbar->SnackbarTextUpdate(SnackbarState::GPSErr);
    } else {
        Compass().setEnabled(true);
        location.Start(1, 0.1f);
        while (location.status() == LocationServiceStatus::Initializing) co_await NextFrame();
        if (location.status() != LocationServiceStatus::Running) location.Stop();
    }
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
    const Template& t = node && node->kGType && placeHotspotTemplate ? placeHotspotTemplate : storyHotspotTemplate;
    if (!node || !t) return nullptr;
    SceneObject& hotspot = scene().Instantiate(t, HotspotPosition(index), Quat(1, 0, 0, 0));
    hotspot.setName(kHotspotPrefix + std::to_string(index));
    node->isResolved = true;
    CallSpawnWithDelay(node->label, hotspot.position() + Vec3(0, 0.1f, 0), Quat(1, 0, 0, 0), Vec3(0.1f), &hotspot);
    return &hotspot;
}

void ARLabController::ClearHotspots() {
    for (SceneObject* h : scene().FindGameObjectsWithTag("hotspot")) scene().Destroy(*h);
    ClearAllSpawnedModels();
}

void ARLabController::OnNodeTableReplaced() { ClearHotspots(); }

void ARLabController::OnNodeStored(const std::shared_ptr<KGNode>&, int index) { PlaceHotspot(index); }

void ARLabController::OnSaveKGClicked() {
    if (!selectedNode) return;
    const std::string text = "Chosen story " + selectedNode->wid + ": " + selectedNode->label;
    Log::Info(text);
    if (snackbar) snackbar->SnackbarTextUpdate(text);
}

}  // namespace vesk
