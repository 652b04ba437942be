#pragma once
// Geometry conventions of the whole app, written once:
// - world space is left-handed: +X right, +Y up, +Z forward, metres;
// - Euler angles are degrees; Euler (x, y, z) turns about Z by z, then X by x,
//   then Y by y, all about fixed world axes (q = qy * qx * qz); angles read back
//   lie in [0, 360); a positive yaw takes +Z towards +X (clockwise from above);
// - forward = q * (0,0,1), up = q * (0,1,0), right = q * (1,0,0);
// - screen space is pixels with the origin at the bottom-left, y up.
#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vesk {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

Quat QuatIdentity();
Quat EulerToQuat(const Vec3& degrees);
Vec3 QuatToEuler(const Quat& q);  // degrees, each in [0, 360)
Quat AngleAxis(float degrees, const Vec3& axis);
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

Vec3 Forward(const Quat& q);
Vec3 Up(const Quat& q);
Vec3 Right(const Quat& q);

// Wraps an angle in degrees into [0, 360).
float Repeat360(float degrees);
// Signed shortest difference b - a in degrees, in (-180, 180].
float DeltaAngle(float a, float b);

// translation * rotation * scale
Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    // The overlap of two rectangles (empty when they do not meet).
    Rect Intersect(const Rect& o) const {
        const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        return {x0, y0, std::max(0.0f, std::min(xMax(), o.xMax()) - x0),
                std::max(0.0f, std::min(yMax(), o.yMax()) - y0)};
    }
};

// A turn and a shift of the plane: p -> R(p) + offset, R a rotation by an
// angle counter-clockwise (x towards y). UI elements turned about their
// pivot map their layout to the screen with one.
struct Turn2D {
    float cos = 1, sin = 0;
    Vec2 offset{0};

    // A turn by `degrees` about `centre`.
    static Turn2D About(Vec2 centre, float degrees);
    bool identity() const { return sin == 0 && cos == 1 && offset == Vec2(0); }
    Vec2 Apply(Vec2 p) const { return {cos * p.x - sin * p.y + offset.x, sin * p.x + cos * p.y + offset.y}; }
    Vec2 ApplyInverse(Vec2 p) const {
        const Vec2 q = p - offset;
        return {cos * q.x + sin * q.y, -sin * q.x + cos * q.y};
    }
    float degrees() const;
    // First `inner`, then this.
    Turn2D operator*(const Turn2D& inner) const;
};

}  // namespace vesk
