/*
 * Builds planes out of single surface hits and answers rays against plane records. Each accepted
 * hit in Add either widens the first stored plane that matches its facing and height or starts a
 * new square, using the two normal helpers for pose and alignment. A plane's pose stays where its
 * first hit put it, so growth changes only the outline and size, in the plane's local x and z.
 * RaycastPlanes needs nothing from that store: it works on whatever records it is given and uses
 * the polygon test to grade each hit.
 */
#include "platform/ar/ar_hit_planes.h"

#include <algorithm>
#include <cmath>

namespace vesk {

// Expects a unit normal, since the projection that removes the normal's part from world up is only
// right at length 1. A wall facing +X keeps (0, 1, 0); for a floor nothing remains, so world +Z is
// projected instead, which avoids normalizing a zero vector.
Quat PlaneRotationForNormal(const Vec3& normal) {
    const Vec3 up{0, 1, 0};
    Vec3 along = up - normal * glm::dot(up, normal);
    if (glm::length(along) < 1e-3f) {
        const Vec3 z{0, 0, 1};
        along = z - normal * glm::dot(z, normal);
    }
    return LookRotation(glm::normalize(along), normal);
}

PlaneAlignment PlaneAlignmentForNormal(const Vec3& n) {
    if (n.y > 0.95f) return PlaneAlignment::HorizontalUp;
    if (n.y < -0.95f) return PlaneAlignment::HorizontalDown;
    if (std::abs(n.y) < 0.05f) return PlaneAlignment::Vertical;
    return PlaneAlignment::NotAxisAligned;
}

// Counts the edges crossed by a line from p towards +x; an odd count means inside, whatever the
// winding.
bool InsidePlanePolygon(const std::vector<Vec2>& poly, Vec2 p) {
    bool inside = false;
    if (poly.size() < 3) return false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // The first test passes only for edges whose ends lie on different sides of p.y, so the
        // division never meets a horizontal edge.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

TrackableId HitTestPlanes::Add(const Vec3& point, const Vec3& rawNormal) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return kInvalidTrackableId;
    const float length = glm::length(rawNormal);
    if (!std::isfinite(length) || length < 1e-4f) return kInvalidTrackableId;
    Vec3 normal = rawNormal / length;
    // Floors and tables are level: a hit a few degrees off (a rough surface,
    // a runtime's noise) is taken as level, so the hits on one floor grow one plane.
    if (std::abs(normal.y) >= kLevelDot) normal = {0, normal.y > 0 ? 1.0f : -1.0f, 0};
    for (ARPlaneData& p : planes_) {
        const Vec3 n = p.pose.up();
        if (glm::dot(n, normal) < kMinFacingDot) continue;
        const Vec3 local = p.pose.InverseTransformPoint(point);
        // Height is measured along the plane's own normal, so parallel surfaces such as a floor
        // and a table top stay separate planes.
        if (std::abs(local.y) > kMaxOffset) continue;
        // Grow the rectangle to take the hit and its margin.
        Vec2 lo = p.boundary[0], hi = p.boundary[2];
        lo = glm::min(lo, Vec2(local.x - kMargin, local.z - kMargin));
        hi = glm::max(hi, Vec2(local.x + kMargin, local.z + kMargin));
        // Corner 0 must stay the minimum and corner 2 the maximum, because the next hit reads them
        // back as such. After a first hit, one at local x = 1, z = 0 moves the maximum x to 1.25,
        // making the size 1.5 by 0.5.
        p.boundary = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
        p.size = hi - lo;
        return p.id;
    }
    // Checked after the search, so existing planes still grow when the list is full.
    if (planes_.size() >= kMaxPlanes) return kInvalidTrackableId;
    ARPlaneData p;
    p.id = newId_();
    p.alignment = PlaneAlignmentForNormal(normal);
    p.trackingState = TrackingState::Tracking;
    p.pose = {point, PlaneRotationForNormal(normal)};
    p.boundary = {{-kMargin, -kMargin}, {kMargin, -kMargin}, {kMargin, kMargin}, {-kMargin, kMargin}};
    p.size = {2 * kMargin, 2 * kMargin};
    planes_.push_back(std::move(p));
    return planes_.back().id;
}

std::vector<ARRaycastHit> RaycastPlanes(const std::vector<ARPlaneData>& planes, const Ray& ray, TrackableType types,
                                        float maxDistance) {
    std::vector<ARRaycastHit> hits;
    if (glm::length(ray.direction) < 1e-6f) return hits;
    // With unit length, t below is a distance in metres.
    const Vec3 dir = glm::normalize(ray.direction);
    for (const ARPlaneData& p : planes) {
        if (p.trackingState == TrackingState::None) continue;
        const Vec3 n = p.pose.up();
        const float denom = glm::dot(dir, n);
        // A ray parallel to the plane has no single meeting point. The sign of denom is not
        // tested, so planes are hit from both sides.
        if (std::abs(denom) < 1e-6f) continue;
        const float t = glm::dot(p.pose.position - ray.origin, n) / denom;
        if (!(t > 0) || t > maxDistance) continue;
        const Vec3 point = ray.origin + dir * t;
        const Vec3 local = p.pose.InverseTransformPoint(point);
        const Vec2 q{local.x, local.z};
        Vec2 lo{0}, hi{0};
        if (!p.boundary.empty()) {
            lo = hi = p.boundary.front();
            for (Vec2 v : p.boundary) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
        }
        TrackableType kind = TrackableType::None;
        // Tried from most to least exact, skipping kinds not asked for: a point inside the outline
        // counts as PlaneWithinInfinity when that is the only kind requested.
        if (HasAny(types, TrackableType::PlaneWithinPolygon) && InsidePlanePolygon(p.boundary, q))
            kind = TrackableType::PlaneWithinPolygon;
        else if (HasAny(types, TrackableType::PlaneWithinBounds) && !p.boundary.empty() && q.x >= lo.x && q.x <= hi.x &&
                 q.y >= lo.y && q.y <= hi.y)
            kind = TrackableType::PlaneWithinBounds;
        else if (HasAny(types, TrackableType::PlaneWithinInfinity))
            kind = TrackableType::PlaneWithinInfinity;
        if (kind == TrackableType::None) continue;
        hits.push_back({{point, p.pose.rotation}, t, kind, p.id});
    }
    std::sort(hits.begin(), hits.end(),
              [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace vesk
