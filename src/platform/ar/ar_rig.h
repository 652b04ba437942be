#pragma once
// The AR objects every AR scene starts with: "AR Session", and "AR Session
// Origin" with its child "AR Camera" (the scene's main camera, moved by the
// tracked device) and the plane, raycast, anchor and Earth managers.
#include "platform/engine/scene.h"

namespace vesk {

class ARSession;
class ARSessionOrigin;
class ARPlaneManager;
class ARRaycastManager;
class ARAnchorManager;
class AREarthManager;
class ARExtensions;
class ARCameraManager;
class Camera;

struct ARRig {
    ARSession* session = nullptr;
    ARExtensions* extensions = nullptr;
    ARSessionOrigin* origin = nullptr;
    SceneObject* cameraObject = nullptr;  // "AR Camera", tagged "MainCamera"
    Camera* camera = nullptr;
    ARCameraManager* cameraManager = nullptr;
    ARPlaneManager* planeManager = nullptr;
    ARRaycastManager* raycastManager = nullptr;
    ARAnchorManager* anchorManager = nullptr;
    AREarthManager* earthManager = nullptr;
};

// Build it first in a scene builder, so that the camera and the anchors are
// up to date before the scene's own components run each frame.
ARRig BuildARRig(Scene& scene);

}  // namespace vesk
