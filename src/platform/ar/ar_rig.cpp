/*
 * Builds the session object and the origin with its camera child, adds their components and
 * returns pointers to them in one struct. The camera sits under the origin because the pose driver
 * writes the tracked session pose as a local pose, which the origin's transform carries into world
 * space.
 */
#include "platform/ar/ar_rig.h"

#include "platform/ar/ar_anchor_manager.h"
#include "platform/ar/ar_earth_manager.h"
#include "platform/ar/ar_plane_manager.h"
#include "platform/ar/ar_raycast_manager.h"
#include "platform/ar/ar_session_components.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"

namespace vesk {

ARRig BuildARRig(Scene& scene) {
    Scene::BuildScope build(scene);
    ARRig rig;
    SceneObject& session = scene.CreateObject("AR Session");
    rig.session = &session.AddComponent<ARSession>();
    rig.extensions = &session.AddComponent<ARExtensions>();

    SceneObject& originObject = scene.CreateObject("AR Session Origin");
    rig.origin = &originObject.AddComponent<ARSessionOrigin>();

    SceneObject& cam = scene.CreateObject("AR Camera", &originObject);
    cam.setTag("MainCamera");
    rig.cameraObject = &cam;
    rig.camera = &cam.AddComponent<Camera>();
    rig.camera->nearClipPlane = 0.05f;
    // The driver looks for a Camera on its own object to set the field of view, so the two must
    // share this object.
    cam.AddComponent<ARPoseDriver>();
    rig.cameraManager = &cam.AddComponent<ARCameraManager>();
    cam.AddComponent<CameraBackground>();
    cam.AddComponent<ARCameraBackground>();
    rig.origin->camera = rig.camera;

    rig.planeManager = &originObject.AddComponent<ARPlaneManager>();
    // With a null origin the plane, raycast and Earth managers treat session space as world space,
    // so moving the origin would not affect their results.
    rig.planeManager->sessionOrigin = rig.origin;
    rig.raycastManager = &originObject.AddComponent<ARRaycastManager>();
    rig.raycastManager->sessionOrigin = rig.origin;
    rig.anchorManager = &originObject.AddComponent<ARAnchorManager>();
    rig.anchorManager->sessionOrigin = rig.origin;
    rig.earthManager = &originObject.AddComponent<AREarthManager>();
    rig.earthManager->sessionOrigin = rig.origin;
    return rig;
}

}  // namespace vesk
