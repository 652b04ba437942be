#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace vesk {

Quat QuatIdentity() {
    return Quat(1, 0, 0, 0);
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

Quat EulerToQuat(const Vec3& d) {
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

float Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

float DeltaAngle(float a, float b) {
    float d = Repeat360(b - a);
    return d > 180.0f ? d - 360.0f : d;
}

Vec3 QuatToEuler(const Quat& q) {
    // R = Ry * Rx * Rz; its third column is (cx sy, -sx, cx cy) and its
    // second row is (cx sz, cx cz, -sx).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[col][row]
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw. Row 0 is (cy, sy*sx, ...).
        z = 0;
        y = std::atan2(sx > 0 ? m[1][0] : -m[1][0], m[0][0]);
    }
    return {Repeat360(x * kRadToDeg), Repeat360(y * kRadToDeg), Repeat360(z * kRadToDeg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    if (glm::length(forward) < 1e-9f) return QuatIdentity();
    Vec3 z = glm::normalize(forward);
    Vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // forward parallel to up: pick any perpendicular right axis
        x = glm::cross(std::abs(z.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), z);
    }
    x = glm::normalize(x);
    Vec3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);  // columns
    return glm::normalize(glm::quat_cast(m));
}

Vec3 Forward(const Quat& q) {
    return q * Vec3(0, 0, 1);
}
Vec3 Up(const Quat& q) {
    return q * Vec3(0, 1, 0);
}
Vec3 Right(const Quat& q) {
    return q * Vec3(1, 0, 0);
}

Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
    return glm::scale(m, scale);
}

}  // namespace vesk

namespace vesk {

Turn2D Turn2D::About(Vec2 centre, float degrees) {
    Turn2D t;
    const float a = degrees * kDegToRad;
    t.cos = std::cos(a);
    t.sin = std::sin(a);
    // R(p - c) + c = R(p) + (c - R(c))
    t.offset = centre - Vec2(t.cos * centre.x - t.sin * centre.y, t.sin * centre.x + t.cos * centre.y);
    return t;
}

float Turn2D::degrees() const {
    return std::atan2(sin, cos) * kRadToDeg;
}

Turn2D Turn2D::operator*(const Turn2D& inner) const {
    Turn2D t;
    t.cos = cos * inner.cos - sin * inner.sin;
    t.sin = sin * inner.cos + cos * inner.sin;
    t.offset = Apply(inner.offset);
    return t;
}

}  // namespace vesk
