#pragma once
// The AR session in a scene: the session's state, the session origin (whose
// children are the AR camera and every trackable, so session poses become
// world poses through it), the pose driver that moves the AR camera with the
// tracked device, and the camera manager that hands out CPU images.
#include "platform/ar/ar_framework.h"
#include "platform/engine/component.h"

namespace vesk {

class Camera;
class Engine;
class SceneObject;

class IARCloudAnchors;
class IAREarth;

// The app's services, or null on a platform without them.
IARFramework* ARPlatform(Engine& engine);
IARCloudAnchors* ARCloudPlatform(Engine& engine);
IAREarth* AREarthPlatform(Engine& engine);

class ARSession : public Component {
public:
    // The platform's session state; None without an AR framework.
    static ARSessionState state(Engine& engine);
};

class ARSessionOrigin : public Component {
public:
    Camera* camera = nullptr;  // the AR camera, a child of the origin

    // Session space <-> world space through the origin's transform.
    Pose SessionToWorld(const Pose& session) const;
    Pose WorldToSession(const Pose& world) const;
    Vec3 SessionToWorldPoint(const Vec3& p) const;
    // Where trackables live: the origin's own object.
    SceneObject& trackablesParent() const;
};

// Puts its object (the AR camera, a child of the origin) at the tracked
// camera pose every frame, and the camera's field of view to the framework's.
class ARPoseDriver : public Component {
public:
    void Apply();

protected:
    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }
};

class ARCameraManager : public Component {
public:
    // The latest camera frame on the CPU; dispose of it when done.
    bool TryAcquireLatestCpuImage(ARCpuImage& image) const;
};

// Shows the camera's picture behind the scene (the CameraBackground on the
// AR camera's object), refreshed from the CPU image a few times a second,
// on a platform that asks for it (SetEnabledOnThisPlatform). Off otherwise:
// a phone's framework draws its camera feed itself, and so does the desktop
// window, which draws the simulated world live behind an AR camera with
// this component; without per-frame work it then leaves the frame loop.
class ARCameraBackground : public Component {
public:
    // Whether this app's platform draws the scene (set once by the platform).
    static bool enabledOnThisPlatform(Engine& engine);
    static void SetEnabledOnThisPlatform(Engine& engine, bool enabled);
    float interval = 0.1f;  // seconds between two pictures

protected:
    void Update() override;

private:
    double next_ = 0;
};

}  // namespace vesk
