/*
 * Gives both AR scene controllers their shared access to the rig and snackbar. HoldARManagers
 * copies the rig's pointers without owning them; until it has run, arCamera returns null. The
 * snackbar and visibility helpers ignore null targets, so callers need no checks for missing
 * elements.
 */
#include "ar_stories/ar_scene_controller.h"

#include "platform/ar/ar_rig.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/scene_object.h"

namespace vesk {

void ARSceneController::HoldARManagers(const ARRig& rig) {
    sessionOrigin = rig.origin;
    anchorManager = rig.anchorManager;
    planeManager = rig.planeManager;
    raycastManager = rig.raycastManager;
}

Camera* ARSceneController::arCamera() const {
    return sessionOrigin ? sessionOrigin->camera : nullptr;
}

void ARSceneController::SnackbarTextUpdate(SnackbarState state) {
    if (snackbar) snackbar->SnackbarTextUpdate(state);
}

void ARSceneController::SnackbarTextUpdate(const std::string& message) {
    if (snackbar) snackbar->SnackbarTextUpdate(message);
}

void ARSceneController::SetVisibility(SceneObject* object, bool visible) {
    if (object) object->SetActive(visible);
}

}  // namespace vesk
