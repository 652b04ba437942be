#pragma once
// The simulated AR world behind IARFramework: a camera moved by the script
// (or the desktop's keys), planes that are found once the camera has seen
// them for a moment, raycasts against the tracked planes, the real surfaces
// (estimated planes) and the feature points, anchors of every kind, and the
// record of the directions each local anchor has been seen from, which the
// feature-map quality grows with.
//
// Session space is world space: the session starts at the world origin.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/ar_framework.h"
#include "platform/sim/sim_ar_geodesy.h"
#include "platform/sim/sim_ar_world_file.h"
#include "platform/sim/sim_camera_picture.h"

namespace vesk {

class EventBus;
class WorkerPool;

class SimARWorld : public IARFramework {
public:
    static constexpr TrackableId kPointCloudId = 1;
    static constexpr int kViewSectors = 8;  // 45 degrees each, around an anchor

    enum class AnchorKind { Local, Cloud, Geospatial };

    // `events` receives the "anchor" events (may be null).
    SimARWorld(SimARWorldDesc desc, EventBus* events);

    // --- IARFramework ---
    ARSessionState sessionState() const override;
    TrackingState trackingState() const override;
    Pose cameraPose() const override { return camera_; }
    float cameraFieldOfView() const override { return desc_.fieldOfView; }
    bool TryAcquireLatestCpuImage(ARCpuImage& image) override;
    void SetPlaneDetectionEnabled(bool enabled) override { detectionEnabled_ = enabled; }
    bool planeDetectionEnabled() const override { return detectionEnabled_; }
    std::vector<ARPlaneData> planes() const override;
    std::optional<ARPlaneData> GetPlane(TrackableId id) const override;
    std::vector<ARRaycastHit> Raycast(const Ray& ray, TrackableType types) const override;
    TrackableId AddAnchor(const Pose& pose) override;
    TrackableId AttachAnchor(TrackableId plane, const Pose& pose) override;
    bool RemoveAnchor(TrackableId anchor) override;
    std::optional<ARAnchorData> GetAnchor(TrackableId anchor) const override;

    // --- the simulation ---
    // Advances the world by `seconds`: the session, plane detection and the
    // views of the anchors. `aspect` is the view's width over its height.
    void Tick(double seconds, float aspect);
    double now() const { return now_; }
    bool tracking() const { return sessionState() == ARSessionState::SessionTracking; }

    // Camera pose: world position, yaw (Euler y) and pitch (Euler x, positive
    // looks down), degrees.
    void SetCameraPose(const Vec3& position, float yaw, float pitch);
    void MoveCamera(const Vec3& delta);  // in the camera's own frame
    void TurnCamera(float deltaYaw, float deltaPitch);
    float cameraYaw() const { return yaw_; }
    float cameraPitch() const { return pitch_; }

    const SimARWorldDesc& desc() const { return desc_; }
    SimARWorldDesc& mutableDesc() { return desc_; }  // timings and faults may change while running
    const SimGeodesy& geodesy() const { return geodesy_; }

    // For the cloud and Earth services: an anchor of any kind, reported on the bus.
    TrackableId CreateAnchor(AnchorKind kind, const Pose& pose, TrackableId plane, const std::string& note);
    // Quality of the map around what the camera sees from `camera`.
    FeatureMapQuality QualityFor(const Pose& camera) const;
    int SectorsSeen(TrackableId anchor) const;
    void Emit(const std::string& kind, const std::string& text) const;

    // Where a large camera picture finds idle threads to help draw it (the
    // engine's worker pool); the calling thread draws alone without.
    void SetPictureHelpers(std::function<WorkerPool*()> helpers) { pictureHelpers_ = std::move(helpers); }
    // The camera frame as the CPU image shows it (width x height, rows top
    // down), and the same by the plain per-pixel ray caster it is checked against.
    Image RenderFrame(int width, int height) const;
    Image RenderFrameReference(int width, int height) const;
    // The planes as the picture draws them (the desktop draws them too).
    std::vector<SimPicturePlane> PicturePlanes() const;

private:
    struct WorldPlane {
        SimPlaneDesc desc;
        Pose pose;
        PlaneAlignment alignment = PlaneAlignment::None;
        Vec2 boundsMin{0}, boundsMax{0};
        std::vector<Vec3> samples;  // points checked for visibility
        double seenSeconds = 0;
        TrackableId id = kInvalidTrackableId;  // set once found
        Vec3 colour{0.6f};
    };
    struct FeaturePoint {
        Vec3 position;
        Quat rotation;
    };
    struct Anchor {
        TrackableId id = kInvalidTrackableId;
        AnchorKind kind = AnchorKind::Local;
        Pose pose;
        TrackableId plane = kInvalidTrackableId;
        std::uint32_t sectors = 0;  // bit k: seen from sector k
    };

    bool InView(const Pose& camera, const Vec3& p, float range) const;
    ARPlaneData ToData(const WorldPlane& p) const;
    const WorldPlane* TrackedPlane(TrackableId id) const;
    void DetectPlanes(double seconds);
    void RecordViews();
    static bool InsidePolygon(const std::vector<Vec2>& polygon, Vec2 p);

    SimARWorldDesc desc_;
    EventBus* events_;
    SimGeodesy geodesy_;
    double now_ = 0;
    float aspect_ = 9.0f / 16.0f;
    Pose camera_;
    float yaw_ = 0, pitch_ = 0;
    bool detectionEnabled_ = true;
    std::vector<WorldPlane> planes_;
    std::vector<TrackableId> foundOrder_;
    std::vector<FeaturePoint> points_;
    std::map<TrackableId, Anchor> anchors_;
    TrackableId nextId_ = kPointCloudId + 1;
    std::function<WorkerPool*()> pictureHelpers_;
};

}  // namespace vesk
