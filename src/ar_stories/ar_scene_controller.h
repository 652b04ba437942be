#pragma once
// What the indoor and outdoor scene controllers hold alike beside the node
// table and hotspots of KGSceneController: the AR framework's managers of
// the scene's rig and the scene's controls (ar_scene_controls.h).
#include <functional>
#include <string>

#include "ar_stories/ar_scene_controls.h"
#include "ar_stories/kg_scene_controller.h"
#include "shell/snackbar_text_manager.h"

namespace vesk {

class ARAnchorManager;
class ARPlaneManager;
class ARRaycastManager;
class ARSessionOrigin;
class Camera;
struct ARRig;

class ARSceneController : public KGSceneController {
public:
    // --- AR framework, set in the scene ---
    ARSessionOrigin* sessionOrigin = nullptr;  // its camera is the AR camera
    ARAnchorManager* anchorManager = nullptr;
    ARPlaneManager* planeManager = nullptr;
    ARRaycastManager* raycastManager = nullptr;

    // --- screen elements (SaveKGButton, NodesToggleGroup, inf and the story tab are the base's) ---
    ARSceneControls controls;

    // Sends the new anchor or place into the chosen story; `answered` gets
    // whether the server took it. False: nothing was sent.
    virtual bool OnSaveKGClicked(std::function<void(bool)> answered) = 0;

    void SnackbarTextUpdate(SnackbarState state);
    void SnackbarTextUpdate(const std::string& message);

    // The managers of the scene's rig.
    void HoldARManagers(const ARRig& rig);
    Camera* arCamera() const;
    static void SetVisibility(SceneObject* object, bool visible);
};

}  // namespace vesk
