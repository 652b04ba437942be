/*
 * Turns the first touch on a detected plane into one anchor. Each frame, Update reads touch 0,
 * drops it if a UI control owns it, raycasts it against the planes, and on the first hit creates
 * the anchor and passes it on. Two pieces of state carry over between frames: the finger claimed
 * by the UI and the flag that placement has happened.
 */
#include "ar_stories/ar_placement_manager.h"

#include "ar_stories/anchor_host_queue.h"
#include "platform/ar/ar_anchor_manager.h"
#include "platform/ar/ar_raycast_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_graphics.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

thread_local std::vector<ARRaycastHit> ARPlacementManager::hits;

bool ARPlacementManager::tryGetTouchPosition(Vec2& touchPosition) const {
    Input& input = engine().input();
    if (input.touchCount() > 0) {
        touchPosition = input.GetTouch(0).position;
        return true;
    }
    touchPosition = Vec2(0);
    return false;
}

// Reads touch 0 unchecked, so Update calls it only once tryGetTouchPosition has found a touch.
bool ARPlacementManager::TouchBelongsToUI() {
    const Touch& touch = engine().input().GetTouch(0);
    // Finger ids can be reused, so a new press must not inherit an earlier claim.
    if (touch.phase == TouchPhase::Began) uiFinger_.reset();
    if (uiFinger_ == touch.fingerId) {
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) uiFinger_.reset();
        return true;
    }
    if (!EventSystem::Of(engine()).IsPointerOverGameObject(touch.position)) return false;
    // A finger that slides onto a control later is claimed as well, until it lifts. One already
    // ending is not remembered, since its touch is over.
    if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled) uiFinger_ = touch.fingerId;
    return true;
}

void ARPlacementManager::Update() {
    Vec2 touchPosition;
    if (!tryGetTouchPosition(touchPosition)) return;
    if (TouchBelongsToUI()) return;
    if (!arRaycastManager || !arRaycastManager->Raycast(touchPosition, hits, TrackableType::PlaneWithinPolygon)) return;
    if (positionHasBeenSet) return;

    hitPos = hits[0].pose;
    // The pose goes to the log; the screen says what happened in words.
    engine().log().Info("Hit location: " + ToString(hitPos));
    if (snackbarTextManager && snackbarTextManager->snackBarText)
        snackbarTextManager->snackBarText->setText(kAnchorPlacedText);

    // A failed anchor is still queued as null and still sets the flag below, so there is one
    // attempt and no retry on later touches.
    ARAnchor* anchor = arAnchorManager ? arAnchorManager->AddAnchor(hitPos) : nullptr;
    if (anchor && anchorMarkerTemplate) scene().Instantiate(anchorMarkerTemplate, &anchor->gameObject());
    if (arCloudAnchorManager) arCloudAnchorManager->QueueAnchor(anchor);
    positionHasBeenSet = true;
}

}  // namespace vesk
