/*
 * Turns screen points into world rays and back through a camera, and tests rays against box and
 * sphere colliders. Raycast asks each collider it finds for a distance along the ray and keeps the
 * nearest. Distances are in world units, so a ray's direction must have unit length, as
 * ScreenPointToRay makes it.
 */
#include "platform/engine/physics.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace vesk {

float Camera::aspect() const {
    Vec2 s = engine().screenSize();
    return s.y > 0 ? s.x / s.y : 1;
}

Ray Camera::ScreenPointToRay(Vec2 p) const {
    Vec2 s = engine().screenSize();
    float ndcX = 2 * p.x / s.x - 1;
    float ndcY = 2 * p.y / s.y - 1;
    float t = std::tan(fieldOfView * 0.5f * kDegToRad);
    // The point on the plane one unit ahead of the camera. On a 200 x 100 screen with a 60 degree
    // view, pixel (200, 50) gives ndc (1, 0) and local (1.155, 0, 1).
    Vec3 local{ndcX * t * aspect(), ndcY * t, 1};
    Ray r;
    r.origin = gameObject().position();
    r.direction = glm::normalize(gameObject().rotation() * local);
    return r;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec3 local = glm::inverse(gameObject().rotation()) * (world - gameObject().position());
    Vec2 s = engine().screenSize();
    float t = std::tan(fieldOfView * 0.5f * kDegToRad);
    // A point level with the camera has no projection; the screen's centre stands in, which avoids
    // dividing by almost zero.
    if (std::abs(local.z) < 1e-6f) return {s.x * 0.5f, s.y * 0.5f, local.z};
    // Behind the camera local.z is negative, which mirrors x and y, so callers must look at z
    // first.
    float ndcX = local.x / (local.z * t * aspect());
    float ndcY = local.y / (local.z * t);
    return {(ndcX + 1) * 0.5f * s.x, (ndcY + 1) * 0.5f * s.y, local.z};
}

Mat4 Camera::ViewMatrix() const {
    // World to camera space (left-handed, +Z forward).
    return glm::inverse(TRS(gameObject().position(), gameObject().rotation(), Vec3(1)));
}

Mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(fieldOfView * kDegToRad, aspect(), nearClipPlane, farClipPlane);
}

Camera* Camera::main(const Scene& scene) {
    for (SceneObject* o : scene.FindGameObjectsWithTag("MainCamera"))
        if (auto* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

namespace {
// The ray in the collider's local space; distances scale back to world units.
Ray ToLocal(const SceneObject& o, const Ray& ray) {
    Mat4 inv = o.worldToLocalMatrix();
    Ray local;
    local.origin = Vec3(inv * Vec4(ray.origin, 1));
    // w = 0 keeps the translation out. The length is not normalised, so one t marks the same point
    // on both rays.
    local.direction = Vec3(inv * Vec4(ray.direction, 0));
    return local;
}
}  // namespace

std::optional<float> BoxCollider::Intersect(const Ray& ray) const {
    Ray local = ToLocal(gameObject(), ray);
    Vec3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    // Starting at 0 drops hits behind the origin; a ray that starts inside the box hits at
    // distance 0.
    float tMin = 0, tMax = 1e30f;
    for (int a = 0; a < 3; ++a) {
        // Parallel to this pair of faces: the ray misses unless it starts between them, and
        // dividing would be meaningless.
        if (std::abs(local.direction[a]) < 1e-12f) {
            if (local.origin[a] < lo[a] || local.origin[a] > hi[a]) return std::nullopt;
            continue;
        }
        // From z = -5 along +Z, a unit box at the origin gives 4.5 and 5.5.
        float t1 = (lo[a] - local.origin[a]) / local.direction[a];
        float t2 = (hi[a] - local.origin[a]) / local.direction[a];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::nullopt;
    }
    // Local t measures in units of the local direction; convert to world distance.
    Vec3 worldHit = gameObject().TransformPoint(local.origin + local.direction * tMin);
    return glm::length(worldHit - ray.origin);
}

std::optional<float> SphereCollider::Intersect(const Ray& ray) const {
    Vec3 c = gameObject().TransformPoint(center);
    Vec3 s = glm::abs(gameObject().lossyScale());
    // The largest axis scale applies, so the collider stays a sphere: radius 0.5 under scale (1,
    // 2, 1) becomes 1.
    float r = radius * std::max({s.x, s.y, s.z});
    Vec3 oc = ray.origin - c;
    float b = glm::dot(oc, ray.direction);
    float cc = glm::dot(oc, oc) - r * r;
    float disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    float sq = std::sqrt(disc);
    float t = -b - sq;
    // The near root lies behind an origin inside the sphere; the exit point counts then.
    if (t < 0) t = -b + sq;
    if (t < 0) return std::nullopt;
    return t;
}

SceneObject* RaycastHit::object() const {
    return collider ? &collider->gameObject() : nullptr;
}

bool Physics::Raycast(const Scene& scene, const Ray& ray, RaycastHit& hit, float maxDistance) {
    bool found = false;
    for (Collider* c : scene.FindObjectsOfType<Collider>()) {
        auto d = c->Intersect(ray);
        // On equal distances the collider found first stays. hit.distance is read only after a
        // first hit, so the caller's old value has no effect.
        if (!d || *d > maxDistance || (found && *d >= hit.distance)) continue;
        found = true;
        hit.collider = c;
        hit.distance = *d;
        hit.point = ray.GetPoint(*d);
    }
    return found;
}

}  // namespace vesk
