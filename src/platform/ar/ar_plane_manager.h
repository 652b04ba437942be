#pragma once
// Detected planes as scene objects. The plane manager switches the
// framework's plane detection with its own enabled flag, and keeps one child
// object of the session origin per tracked plane, each with an ARPlane and a
// visual (a translucent polygon) that can be shown or hidden.
#include <map>
#include <vector>

#include "platform/ar/ar_framework.h"
#include "platform/engine/component.h"
#include "platform/engine/component_ref.h"
#include "platform/engine/scene.h"

namespace vesk {

class ARSessionOrigin;
class PolygonRenderer;

class ARPlane : public Component {
public:
    TrackableId trackableId = kInvalidTrackableId;
    PlaneAlignment alignment = PlaneAlignment::None;
    TrackingState trackingState = TrackingState::None;
    std::vector<Vec2> boundary;  // (x, z) in the plane object's frame
    Vec2 size{0};

    Vec3 center() const;  // world
    Vec3 normal() const;  // world
    // The plane's visual (the polygon renderers on it and below it).
    void SetVisualVisible(bool visible);
    bool visualVisible() const { return visualVisible_; }

    // Applies a framework record (the object's pose comes from the manager).
    void Apply(const ARPlaneData& data);

private:
    bool visualVisible_ = true;
};

class ARPlaneManager : public Component {
public:
    ARSessionOrigin* sessionOrigin = nullptr;
    // Builds one plane's object; null: a plain translucent polygon.
    Template planeTemplate;

    // The tracked planes, in the order they were found.
    std::vector<ARPlane*> trackables() const;
    ARPlane* GetPlane(TrackableId id) const;
    // Brings the plane objects up to date now (also done every frame while enabled).
    void SyncPlanes();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { SyncPlanes(); }

private:
    ARPlane& CreatePlane(const ARPlaneData& data);
    std::vector<std::pair<TrackableId, ComponentRef<ARPlane>>> planes_;
};

// The default plane object: a translucent polygon, blue on floors and
// ceilings, orange on walls.
SceneObject& BuildDefaultPlaneVisual(Scene& scene, SceneObject* parent);

}  // namespace vesk
