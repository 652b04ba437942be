#include "platform/ar/ar_session_components.h"

#include "platform/ar/ar_cloud_anchors.h"
#include "platform/ar/ar_geospatial.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene_object.h"

namespace vesk {

IARFramework* ARPlatform() {
    Engine* e = Engine::Current();
    return e ? e->services().Get<IARFramework>() : nullptr;
}

IARCloudAnchors* ARCloudPlatform() {
    Engine* e = Engine::Current();
    return e ? e->services().Get<IARCloudAnchors>() : nullptr;
}

IAREarth* AREarthPlatform() {
    Engine* e = Engine::Current();
    return e ? e->services().Get<IAREarth>() : nullptr;
}

ARSessionState ARSession::state() {
    IARFramework* ar = ARPlatform();
    return ar ? ar->sessionState() : ARSessionState::None;
}

Pose ARSessionOrigin::SessionToWorld(const Pose& session) const {
    const SceneObject& o = gameObject();
    return {o.TransformPoint(session.position), o.rotation() * session.rotation};
}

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
    IARFramework* ar = ARPlatform();
    if (!ar) return;
    Pose p = ar->cameraPose();
    gameObject().localPosition = p.position;
    gameObject().localRotation = p.rotation;
    if (auto* cam = gameObject().GetComponent<Camera>()) cam->fieldOfView = ar->cameraFieldOfView();
}

bool ARCameraManager::TryAcquireLatestCpuImage(ARCpuImage& image) const {
    IARFramework* ar = ARPlatform();
    return ar && ar->TryAcquireLatestCpuImage(image);
}

bool& ARCameraBackground::enabledOnThisPlatform() {
    static bool enabled = false;
    return enabled;
}

void ARCameraBackground::Update() {
    if (!enabledOnThisPlatform()) return;
    const double now = engine().time().unscaledTime();
    if (now < next_) return;
    next_ = now + interval;
    auto* background = gameObject().GetComponent<CameraBackground>();
    IARFramework* ar = ARPlatform();
    ARCpuImage image;
    if (!background || !ar || !ar->TryAcquireLatestCpuImage(image)) return;
    if (auto picture = image.ToImage()) background->texture = MakeTexture(std::move(*picture), "AR camera");
}

}  // namespace vesk
