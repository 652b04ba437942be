/*
 * Hosts a cloud anchor and resolves it again by its identifier, polling for the outcome.
 * HostAnchor and ResolveAnchor each store the returned handle in the shared cloudAnchor and raise
 * a flag; Update then asks the handle for its state until the task ends. A successful hosting
 * leaves the identifier that ResolveAnchor needs, and a successful resolve raises
 * anchorCreatedEvent. Progress and failures are reported through the snackbar, if there is one.
 */
#include "capture/ar_cloud_anchor_manager.h"

#include "platform/ar/ar_anchor_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

void ARCloudAnchorManager::Start() {
    anchorCreatedEvent = std::make_unique<AnchorCreatedEvent>();
    // The marker is created as a child of the resolved anchor, so it moves with it.
    anchorCreatedEvent->AddListener(lifetime(), [this](SceneObject& anchor) {
        Show("Resolved successfull with anchor position: " + FormatPosition(anchor.position()));
        if (resolvedAnchorMarkerTemplate)
            scene().Instantiate(resolvedAnchorMarkerTemplate, &anchor).setName("ResolvedAnchorMarker");
    });
}

void ARCloudAnchorManager::Show(const std::string& text) {
    if (snackbarTextManager) snackbarTextManager->SnackbarTextUpdate(text);
}

Pose ARCloudAnchorManager::GetCameraPose() const {
    if (!arCamera) return {};
    return {arCamera->gameObject().position(), arCamera->gameObject().rotation()};
}

// Only remembers the anchor; hosting starts when HostAnchor is called.
void ARCloudAnchorManager::QueueAnchor(ARAnchor* anchor) {
    pendingHostAnchor = anchor;
}

void ARCloudAnchorManager::HostAnchor() {
    Show("HostAnchor call in progress");
    if (!aRAnchorManager) {
        Show("Unable to host cloud anchor ");
        return;
    }
    // The estimate is for display only: hosting goes ahead whatever the quality.
    const FeatureMapQuality quality = aRAnchorManager->EstimateFeatureMapQualityForHosting(GetCameraPose());
    Show(std::string("Feature Map quiality is: ") + ToString(quality));
    ARCloudAnchor* handle = aRAnchorManager->HostCloudAnchor(pendingHostAnchor.get(), kLifetimeDays);
    if (!handle) {
        Show("Unable to host cloud anchor ");
        return;
    }
    // Handle and flag are set only once a handle exists, so a failed start gives Update nothing to
    // poll.
    cloudAnchor = handle;
    anchorHostInProgress = true;
}

void ARCloudAnchorManager::ResolveAnchor() {
    // Without a hosted identifier there is nothing to ask for: a resolve of
    // nothing would never conclude.
    if (!anchorIdToResolve || anchorIdToResolve->empty()) {
        Show("No hosted anchor to resolve.");
        return;
    }
    Show("Resolve call in progress");
    ARCloudAnchor* handle = aRAnchorManager ? aRAnchorManager->ResolveCloudAnchorId(*anchorIdToResolve) : nullptr;
    if (!handle) {
        Show("Unable to resolve cloud anchor " + *anchorIdToResolve);
        return;
    }
    cloudAnchor = handle;
    anchorResolveInProgress = true;
}

void ARCloudAnchorManager::ClearAnchor() {
    Show("Cleared anchors");
    // A host or resolve that nobody checks any more would go on inside the
    // framework; its handle's object stops it when it goes.
    if ((anchorHostInProgress || anchorResolveInProgress) && cloudAnchor) scene().Destroy(cloudAnchor->gameObject());
    // The hosted identifier is kept, so ResolveAnchor still works after clearing.
    anchorHostInProgress = false;
    anchorResolveInProgress = false;
    cloudAnchor.reset();
}

// Hosting is checked every frame and comes first. A resolve is checked only when the countdown has
// run out: with a timeout of 10 and frames of 0.02, about every 500 frames. The countdown also
// runs while idle, so the first check may come at once.
void ARCloudAnchorManager::Update() {
    if (anchorHostInProgress) {
        CheckHostProgress();
        return;
    }
    if (anchorResolveInProgress && safeToResolvePassed <= 0) {
        safeToResolvePassed = resolveAnchorPassedTimeout;
        CheckResolveProgress();
        return;
    }
    safeToResolvePassed -= engine().time().deltaTime();
}

void ARCloudAnchorManager::CheckHostProgress() {
    ARCloudAnchor* handle = cloudAnchor.get();
    if (!handle) {  // the handle went away: nothing left to wait for
        anchorHostInProgress = false;
        return;
    }
    const CloudAnchorState state = handle->cloudAnchorState();
    if (state == CloudAnchorState::TaskInProgress) return;
    // Lowered for success and failure alike, so each outcome is reported once.
    anchorHostInProgress = false;
    if (state == CloudAnchorState::Success) {
        anchorIdToResolve = handle->cloudAnchorId();
        Show("Hosting Succefull with anchor id: " + *anchorIdToResolve);
    } else {
        Show(std::string("Error while hosting cloud anchor ") + ToString(state));
    }
}

void ARCloudAnchorManager::CheckResolveProgress() {
    if (!anchorIdToResolve || anchorIdToResolve->empty()) return;
    Show("Resolving Id: " + *anchorIdToResolve);
    ARCloudAnchor* handle = cloudAnchor.get();
    if (!handle) {
        anchorResolveInProgress = false;
        return;
    }
    const CloudAnchorState state = handle->cloudAnchorState();
    if (state == CloudAnchorState::TaskInProgress) return;
    anchorResolveInProgress = false;
    if (state == CloudAnchorState::Success) {
        // Passes the handle's own object, which the listener set up in Start uses as the marker's
        // parent.
        if (anchorCreatedEvent) anchorCreatedEvent->Invoke(handle->gameObject());
    } else {
        Show(std::string("Error while resolving cloud anchor ") + ToString(state));
    }
}

}  // namespace vesk
