#pragma once
// Anchors as scene objects: local anchors (free or attached to a plane),
// cloud anchors (hosted or resolved through the cloud-anchor service) and
// geospatial anchors. Each is a child object of the session origin whose pose
// the manager keeps up to date every frame, so objects made children of an
// anchor stay where the framework says the anchor is.
//
// Destroying an anchor's object removes the anchor from the framework (and
// stops a cloud task still running). A cloud anchor that ended in an error
// has no pose; its object is dropped ten seconds after the error was first
// read, so handles retried every frame do not pile up (hold handles in a
// ComponentRef).
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/ar_cloud_anchors.h"
#include "platform/ar/ar_types.h"
#include "platform/engine/component.h"
#include "platform/engine/component_ref.h"
#include "platform/engine/routine.h"

namespace vesk {

class ARPlane;
class ARSessionOrigin;
class ARAnchorManager;

class ARAnchor : public Component {
public:
    TrackableId trackableId = kInvalidTrackableId;
    TrackingState trackingState = TrackingState::None;
    TrackableId attachedPlane = kInvalidTrackableId;

    Pose pose() const;  // world

protected:
    void OnDestroy() override;

private:
    friend class ARAnchorManager;
    std::int64_t createdFrame_ = 0;
    bool deferFirstPose_ = false;  // geospatial: posed from the next update on
};

// An anchor placed on the Earth; it sits at the session origin until the
// framework's next update gives it its place.
class ARGeospatialAnchor : public ARAnchor {};

// A hosted or resolving cloud anchor: a handle whose state is polled.
class ARCloudAnchor : public Component {
public:
    // The task's current state (TaskInProgress while it runs); on success the
    // object is moved to the anchor's pose.
    CloudAnchorState cloudAnchorState();
    const std::string& cloudAnchorId();
    Pose pose() const;  // world

protected:
    void OnDestroy() override;

private:
    friend class ARAnchorManager;
    void Refresh();
    ARAnchorManager* manager_ = nullptr;
    CloudTaskId task_ = 0;
    CloudAnchorState state_ = CloudAnchorState::TaskInProgress;
    std::string cloudAnchorId_;
    TrackableId anchor_ = kInvalidTrackableId;
    double failedAt_ = -1;  // unscaled time the error was first seen
};

struct HostCloudAnchorResult {
    CloudAnchorState state = CloudAnchorState::None;
    std::string cloudAnchorId;
};

// An asynchronous host request: Pending while it runs, then Done with a
// result, or Cancelled. Copies share the request.
class HostCloudAnchorPromise {
public:
    HostCloudAnchorPromise() = default;
    bool valid() const { return task_ != nullptr; }
    PromiseState State() const;
    // The outcome once Done (state None before, and after a cancel).
    HostCloudAnchorResult Result() const;
    void Cancel();
    // For routines, as a named awaiter (its condition owns a copy of the
    // promise, see CODE_STYLE.md): `WaitUntil done = promise.WaitForCompletion();
    // co_await done;`
    WaitUntil WaitForCompletion() const;

private:
    friend class ARAnchorManager;
    struct Task {
        CloudTaskId id = 0;
        bool cancelled = false;
        std::weak_ptr<IARCloudAnchors> cloud;  // the framework of the app that hosts it
        Task() = default;
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        ~Task();  // the last copy of the promise releases the framework's task
    };
    std::shared_ptr<Task> task_;
};

class ARAnchorManager : public Component {
public:
    static constexpr double kFailedCloudAnchorLifetime = 10.0;  // seconds

    ARSessionOrigin* sessionOrigin = nullptr;

    // --- local anchors (world poses); null when the framework makes none ---
    ARAnchor* AttachAnchor(ARPlane* plane, const Pose& pose);
    ARAnchor* AddAnchor(const Pose& pose);
    bool RemoveAnchor(ARAnchor* anchor);

    // --- cloud anchors ---
    FeatureMapQuality EstimateFeatureMapQualityForHosting(const Pose& cameraWorldPose) const;
    // A polled handle; null when hosting cannot start.
    ARCloudAnchor* HostCloudAnchor(ARAnchor* anchor, int ttlDays);
    // A request that is Done at once with the error when hosting cannot start.
    HostCloudAnchorPromise HostCloudAnchorAsync(ARAnchor* anchor, int ttlDays);
    // A polled handle; null for an empty identifier or without the service.
    ARCloudAnchor* ResolveCloudAnchorId(const std::string& cloudAnchorId);

    // --- geospatial anchors ---
    // Null when the framework makes none (geospatial mode off or unsupported).
    ARGeospatialAnchor* AddAnchor(double latitude, double longitude, double altitude, const Quat& eunRotation);

    // Every anchor object of this manager that still exists.
    std::vector<ARAnchor*> anchors() const;
    std::vector<ARCloudAnchor*> cloudAnchors() const;

    // Session pose -> the anchor object's local pose under the origin.
    void PlaceObject(SceneObject& o, const Pose& sessionPose) const;

protected:
    void Update() override;

private:
    SceneObject& CreateTrackableObject(const std::string& name);
    ARAnchor& Track(ARAnchor& anchor, TrackableId id);
    ARCloudAnchor* MakeCloudAnchor(CloudTaskId task, const std::string& name);

    std::vector<ComponentRef<ARAnchor>> anchors_;
    std::vector<ComponentRef<ARCloudAnchor>> cloudAnchors_;
};

}  // namespace vesk
