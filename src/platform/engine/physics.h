#pragma once
// Cameras, colliders and ray casts from a screen point.
#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace vesk {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000;
    Vec4 backgroundColor{0.1f, 0.1f, 0.12f, 1};

    float aspect() const;
    // A ray from the camera through a screen point (pixels, origin bottom-left).
    Ray ScreenPointToRay(Vec2 screenPoint) const;
    // x, y in screen pixels; z the distance in front of the camera (negative: behind).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;

    // The active camera of the scene tagged "MainCamera".
    static Camera* main(const Scene& scene);
};

class Collider : public Component {
public:
    // Distance along the ray to the first hit with this collider, if any.
    virtual std::optional<float> Intersect(const Ray& ray) const = 0;
};

class BoxCollider : public Collider {
public:
    Vec3 center{0};
    Vec3 size{1};
    std::optional<float> Intersect(const Ray& ray) const override;
};

class SphereCollider : public Collider {
public:
    Vec3 center{0};
    float radius = 0.5f;
    std::optional<float> Intersect(const Ray& ray) const override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    float distance = 0;
    SceneObject* object() const;
};

class Physics {
public:
    // The nearest hit among the active colliders of the scene.
    static bool Raycast(const Scene& scene, const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f);
};

}  // namespace vesk
