#pragma once
// Planes for an AR framework that reports where rays meet real surfaces (hit
// tests) but no plane outlines: each hit grows the plane it lies on (same
// facing, within a few centimetres of it) or starts a new one, a square
// around the hit. A hit within 15 degrees of level counts as level. And the raycast of a ray against plane records, as
// every framework's tracked planes answer it (inside the outline, inside its bounding rectangle, on its infinite
// extension).
#include <functional>
#include <vector>

#include "platform/ar/ar_framework.h"

namespace vesk {

class HitTestPlanes {
public:
    static constexpr float kMargin = 0.25f;        // metres of plane around each hit
    static constexpr float kMaxOffset = 0.05f;     // metres off a plane for a hit still on it
    static constexpr float kMinFacingDot = 0.97f;  // normals within about 14 degrees
    static constexpr float kLevelDot = 0.966f;     // normals within 15 degrees of vertical are level
    static constexpr std::size_t kMaxPlanes = 64;

    // `newId` gives each new plane its identifier.
    explicit HitTestPlanes(std::function<TrackableId()> newId) : newId_(std::move(newId)) {}

    // A surface point and its normal (session space). Returns the plane it
    // grew or made (kInvalidTrackableId for a bad normal or once full).
    TrackableId Add(const Vec3& point, const Vec3& normal);
    // In the order found.
    const std::vector<ARPlaneData>& planes() const { return planes_; }
    void Clear() { planes_.clear(); }

private:
    std::function<TrackableId()> newId_;
    std::vector<ARPlaneData> planes_;
};

// The plane's rotation for a normal: +Y the normal, +Z along the world's up
// within the plane (world +Z for a horizontal plane).
Quat PlaneRotationForNormal(const Vec3& normal);
PlaneAlignment PlaneAlignmentForNormal(const Vec3& normal);
bool InsidePlanePolygon(const std::vector<Vec2>& polygon, Vec2 p);

// Every hit of `ray` with `planes` of the kinds in `types`, nearest first,
// at most `maxDistance` metres out; one hit per plane, of the most exact kind.
std::vector<ARRaycastHit> RaycastPlanes(const std::vector<ARPlaneData>& planes, const Ray& ray, TrackableType types,
                                        float maxDistance = 100);

}  // namespace vesk
