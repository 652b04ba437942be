/*
 * Links scene components to the AR services registered with the engine, which are looked up on
 * each call and may be null. Tracked poses arrive in session space: the pose driver writes them as
 * the camera object's local pose, and the origin's transform carries them into world space. The
 * camera background separately copies CPU images into a texture, but only where the platform has
 * switched that on.
 */
#include "platform/ar/ar_session_components.h"

#include "platform/ar/ar_cloud_anchors.h"
#include "platform/ar/ar_geospatial.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"

namespace vesk {

namespace {
// Whether the platform draws the camera picture behind the scene.
struct CameraBackgroundDrawing {
    bool enabled = false;
};
}  // namespace

IARFramework* ARPlatform(Engine& engine) {
    return engine.services().Get<IARFramework>();
}
IARCloudAnchors* ARCloudPlatform(Engine& engine) {
    return engine.services().Get<IARCloudAnchors>();
}
IAREarth* AREarthPlatform(Engine& engine) {
    return engine.services().Get<IAREarth>();
}

ARSessionState ARSession::state(Engine& engine) {
    IARFramework* ar = ARPlatform(engine);
    return ar ? ar->sessionState() : ARSessionState::None;
}

Pose ARSessionOrigin::SessionToWorld(const Pose& session) const {
    const SceneObject& o = gameObject();
    return {o.TransformPoint(session.position), o.rotation() * session.rotation};
}

// Inverse of SessionToWorld: the origin's inverse rotation goes on the left, undoing the one
// applied there.
Pose ARSessionOrigin::WorldToSession(const Pose& world) const {
    const SceneObject& o = gameObject();
    return {o.InverseTransformPoint(world.position), glm::inverse(o.rotation()) * world.rotation};
}

Vec3 ARSessionOrigin::SessionToWorldPoint(const Vec3& p) const {
    return gameObject().TransformPoint(p);
}

SceneObject& ARSessionOrigin::trackablesParent() const {
    return gameObject();
}

void ARPoseDriver::Apply() {
    IARFramework* ar = ARPlatform(engine());
    if (!ar) return;
    Pose p = ar->cameraPose();
    // Local, not world, values: the object is a child of the origin, so moving the origin moves
    // the camera along with the trackables.
    gameObject().localPosition = p.position;
    gameObject().localRotation = p.rotation;
    if (auto* cam = gameObject().GetComponent<Camera>()) cam->fieldOfView = ar->cameraFieldOfView();
}

bool ARCameraManager::TryAcquireLatestCpuImage(ARCpuImage& image) const {
    IARFramework* ar = ARPlatform(engine());
    return ar && ar->TryAcquireLatestCpuImage(image);
}

bool ARCameraBackground::enabledOnThisPlatform(Engine& engine) {
    auto* drawing = engine.services().Get<CameraBackgroundDrawing>();
    // A platform that never called the setter has no entry here, which counts as off.
    return drawing && drawing->enabled;
}

void ARCameraBackground::SetEnabledOnThisPlatform(Engine& engine, bool enabled) {
    engine.services().Set(std::make_unique<CameraBackgroundDrawing>(CameraBackgroundDrawing{enabled}));
}

void ARCameraBackground::Update() {
    // Where the platform shows the camera itself, there is nothing to do, ever.
    if (!enabledOnThisPlatform(engine())) return Component::Update();
    const double now = engine().time().unscaledTime();
    if (now < next_) return;
    // Set before the image is requested, so a failed attempt also waits the full interval.
    // Counting from now means a late frame causes no catch-up burst: after an attempt at 2.00 s,
    // the next comes on the first frame from 2.10 s.
    next_ = now + interval;
    auto* background = gameObject().GetComponent<CameraBackground>();
    IARFramework* ar = ARPlatform(engine());
    ARCpuImage image;
    if (!background || !ar || !ar->TryAcquireLatestCpuImage(image)) return;
    // If the conversion yields no picture, the previous texture stays in place.
    if (auto picture = image.ToImage()) background->texture = MakeTexture(std::move(*picture), "AR camera");
}

}  // namespace vesk
